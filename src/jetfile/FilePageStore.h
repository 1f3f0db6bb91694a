#pragma once
// The pages of one database file open for writing (the working copy): read
// on demand and decoded with the database key, changed in memory, written
// back encoded the same way by flush(). New pages go at the end of the file
// and are taken out of the database's map of free pages.
#include "jetfile/Header.h"
#include "jetfile/PageStore.h"
#include "jetfile/UsageMap.h"

#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace sorvane::jetfile {

class FilePageStore : public PageStore {
public:
    // fd stays owned by the caller; writable selects whether flush() may run.
    FilePageStore(int fd, bool writable);

    const Format& format() const override { return header_.format; }
    const DatabaseHeader& header() const { return header_; }
    std::uint32_t pageCount() const override { return pageCount_; }
    ConstBytes page(std::uint32_t number) override;
    MutableBytes writablePage(std::uint32_t number) override;
    std::uint32_t allocatePage() override;
    void freePage(std::uint32_t number) override;

    // Writes every changed page; throws std::system_error on a failed write.
    void flush();
    const std::set<std::uint32_t>& changedPages() const { return dirty_; }

private:
    std::vector<std::uint8_t>& load(std::uint32_t number);
    UsageMap& freeMap();

    int fd_;
    bool writable_;
    DatabaseHeader header_;
    std::uint32_t pageCount_ = 0;
    std::uint32_t filePages_ = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<std::vector<std::uint8_t>>> pages_;
    std::set<std::uint32_t> dirty_;
    std::optional<UsageMap> freeMap_;
};

} // namespace sorvane::jetfile
