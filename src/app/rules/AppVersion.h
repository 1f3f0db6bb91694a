#pragma once
// The program's version: a fixed file-version record that the build embeds in
// the executable's ".sorvane.version" ELF section, read back from the file.
#include <QString>
#include <cstdint>
#include <optional>

struct FixedFileVersion {
    std::uint32_t fileVersionMS = 0; // major << 16 | minor
    std::uint32_t fileVersionLS = 0; // release << 16 | build
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
};

// "major.minor" from the more significant word, both in decimal.
QString versionText(std::uint32_t fileVersionMS);

// The record of an executable file; nullopt when the file has none (not an
// ELF file, no such section, or a section that does not hold the record).
std::optional<FixedFileVersion> readFixedFileVersion(const QString& executablePath);

// versionText of the file's record, or "0.0.0.0" when it has none.
QString versionTextOf(const QString& executablePath);

// The program's version for the about box: "major.minor" of the file version
// that the running executable carries, or "0.0.0.0" when it carries none.
QString GetAppVersion();
