#pragma once
// The first page of a Jet database: format, code page and database password.
// Read by the program (to refuse what is not a database and to check the
// password without libmdb) and by the reader (for the Jet 3 code page).
#include <cstddef>
#include <optional>
#include <string>

namespace sorvane::wire {

struct JetHeader {
    int version = 0;      // byte 0x14: 0 Jet 3, 1 Jet 4, 2 and up ACE
    int codePage = 0;     // 0x3C; Jet 3 text is stored in it
    int sortOrder = 0;    // Jet 3 0x3A, Jet 4 0x6E: the locale id of the file's text order (1033 General)
    std::string password; // UTF-8, empty when the file has none
    bool jet3() const { return version == 0; }
    std::size_t pageSize() const { return jet3() ? 2048 : 4096; }
};

// Bytes needed from the start of the file to parse a header.
inline constexpr std::size_t kJetHeaderBytes = 0x18 + 128;

// nullopt when the bytes do not start like a Jet or ACE database.
std::optional<JetHeader> parseJetHeader(const unsigned char* data, std::size_t n);

} // namespace sorvane::wire
