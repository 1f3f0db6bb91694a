#include "jetfile/FilePageStore.h"

#include "jetfile/Rc4.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorvane::jetfile {

namespace {

void readFully(int fd, std::uint8_t* to, std::size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, n, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::system_error(errno, std::generic_category(), "read");
        if (got == 0)
            throw Damaged("file ends inside a page");
        to += got;
        n -= std::size_t(got);
        at += got;
    }
}

void writeFully(int fd, const std::uint8_t* from, std::size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, from, n, at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw std::system_error(errno, std::generic_category(), "write");
        from += put;
        n -= std::size_t(put);
        at += put;
    }
}

void codePage(std::vector<std::uint8_t>& page, std::uint32_t key, std::uint32_t number)
{
    if (key == 0 || number == 0)
        return;
    const std::uint32_t k = key ^ number;
    const std::uint8_t kb[4] = {std::uint8_t(k), std::uint8_t(k >> 8), std::uint8_t(k >> 16), std::uint8_t(k >> 24)};
    rc4(ConstBytes(kb, 4), MutableBytes(page));
}

} // namespace

FilePageStore::FilePageStore(int fd, bool writable) : fd_(fd), writable_(writable)
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw std::system_error(errno, std::generic_category(), "stat");
    std::vector<std::uint8_t> head(kHeaderBytes);
    if (std::size_t(st.st_size) < head.size())
        throw Damaged("file shorter than a database header");
    readFully(fd_, head.data(), head.size(), 0);
    header_ = DatabaseHeader::parse(head);
    const std::uint64_t pages = std::uint64_t(st.st_size) / header_.format.pageSize;
    if (pages < 3 || pages > 0xffffff)
        throw Damaged("file size is no database size");
    filePages_ = pageCount_ = std::uint32_t(pages);
}

std::vector<std::uint8_t>& FilePageStore::load(std::uint32_t number)
{
    if (number >= pageCount_)
        throw Damaged("page number past the end of the file");
    auto it = pages_.find(number);
    if (it != pages_.end())
        return *it->second;
    auto buf = std::make_unique<std::vector<std::uint8_t>>(header_.format.pageSize);
    readFully(fd_, buf->data(), buf->size(), off_t(number) * header_.format.pageSize);
    codePage(*buf, header_.databaseKey, number);
    auto& ref = *buf;
    pages_.emplace(number, std::move(buf));
    return ref;
}

ConstBytes FilePageStore::page(std::uint32_t number) { return load(number); }

MutableBytes FilePageStore::writablePage(std::uint32_t number)
{
    if (number == 0)
        throw Damaged("the database header page is never rewritten");
    auto& p = load(number);
    dirty_.insert(number);
    return p;
}

UsageMap& FilePageStore::freeMap()
{
    if (!freeMap_)
        freeMap_.emplace(*this, RowPointer{1, 0});
    return *freeMap_;
}

std::uint32_t FilePageStore::allocatePage()
{
    if (pageCount_ >= 0xffffff)
        throw Damaged("the file has as many pages as it can");
    const std::uint32_t number = pageCount_++;
    pages_[number] = std::make_unique<std::vector<std::uint8_t>>(header_.format.pageSize, 0);
    dirty_.insert(number);
    // Page 1 marks free pages, past the end of the file too; the new page is
    // used now. Outside its range a page counts as used already.
    freeMap().remove(number);
    return number;
}

void FilePageStore::freePage(std::uint32_t number)
{
    UsageMap& m = freeMap();
    const std::vector<std::uint8_t> blank(header_.format.pageSize, 0);
    std::memcpy(writablePage(number).data(), blank.data(), blank.size());
    // A map that does not reach the page leaves it unused: lost space, no
    // harm.
    if (m.covers(number))
        m.add(number);
}

void FilePageStore::flush()
{
    if (!writable_)
        throw std::system_error(EBADF, std::generic_category(), "store is read-only");
    std::vector<std::uint8_t> out;
    for (std::uint32_t n : dirty_) {
        out = *pages_.at(n);
        codePage(out, header_.databaseKey, n);
        writeFully(fd_, out.data(), out.size(), off_t(n) * header_.format.pageSize);
    }
    dirty_.clear();
}

} // namespace sorvane::jetfile
