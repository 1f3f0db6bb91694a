#include "app/rules/AppVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <elf.h>

namespace {

constexpr std::uint32_t kSignature = 0xFEEF04BDu; // marks the record, as in a fixed file info
constexpr char kSectionName[] = ".sorvane.version";

constexpr std::uint32_t word(unsigned high, unsigned low)
{
    return (std::uint32_t(high & 0xFFFFu) << 16) | (low & 0xFFFFu);
}

} // namespace

// The record itself; "used" keeps it in every executable that links this file.
extern "C" __attribute__((used, section(".sorvane.version"))) const std::uint32_t sorvaneFixedFileVersion[5] = {
    kSignature,
    word(SORVANE_VERSION_MAJOR, SORVANE_VERSION_MINOR),
    word(SORVANE_VERSION_PATCH, SORVANE_VERSION_TWEAK),
    word(SORVANE_VERSION_MAJOR, SORVANE_VERSION_MINOR),
    word(SORVANE_VERSION_PATCH, SORVANE_VERSION_TWEAK),
};

QString versionText(std::uint32_t fileVersionMS)
{
    return QString::number(fileVersionMS >> 16) + QLatin1Char('.') + QString::number(fileVersionMS & 0xFFFFu);
}

namespace {

template <class T>
bool readAt(QFile& file, qint64 offset, T& out)
{
    if (offset < 0 || !file.seek(offset))
        return false;
    return file.read(reinterpret_cast<char*>(&out), sizeof out) == qint64(sizeof out);
}

} // namespace

std::optional<FixedFileVersion> readFixedFileVersion(const QString& executablePath)
{
    QFile file(executablePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Elf64_Ehdr header{};
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;

    auto sectionHeader = [&](unsigned index, Elf64_Shdr& out) {
        const std::uint64_t at = header.e_shoff + std::uint64_t(index) * sizeof(Elf64_Shdr);
        return readAt(file, qint64(at), out); // beyond qint64 reads as negative: refused
    };
    Elf64_Shdr names{};
    if (!sectionHeader(header.e_shstrndx, names))
        return std::nullopt;

    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!sectionHeader(i, section) || section.sh_name >= names.sh_size)
            continue;
        char name[sizeof kSectionName] = {};
        const std::uint64_t nameAt = names.sh_offset + section.sh_name;
        if (!file.seek(qint64(nameAt)) || file.read(name, sizeof name) != qint64(sizeof name)
            || std::memcmp(name, kSectionName, sizeof name) != 0)
            continue;
        std::uint32_t record[5] = {};
        if (section.sh_type != SHT_PROGBITS || section.sh_size < sizeof record
            || !readAt(file, qint64(section.sh_offset), record) || record[0] != kSignature)
            return std::nullopt;
        return FixedFileVersion{record[1], record[2], record[3], record[4]};
    }
    return std::nullopt;
}

QString versionTextOf(const QString& executablePath)
{
    const auto record = readFixedFileVersion(executablePath);
    return record ? versionText(record->fileVersionMS) : QStringLiteral("0.0.0.0");
}

QString GetAppVersion() { return versionTextOf(QCoreApplication::applicationFilePath()); }
