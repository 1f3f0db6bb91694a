#pragma once
// Change sets and their results on the pipes between the program and its
// writer process, as records of the framed style the reader uses:
//   tag (1 byte) | payload length (4 bytes, little endian) | payload.
// Program to writer: an 'S' record per schema change, one 'T' record per
// table, then 'Z'. Writer to program:
// one 'R' per table, 'P' once the changed copy is written and verified (it
// is renamed over the original next), 'Z' once it is in place, or 'E'.
#include "jetfile/ChangeSet.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvane::jetfile::changewire {

enum class Tag : std::uint8_t { Schema = 'S', Table = 'T', Result = 'R', Prepared = 'P', End = 'Z', Error = 'E' };

enum class ErrorCode : std::uint8_t {
    Damaged = 1, // a structure of the file does not parse
    Refused = 2, // a change the writer will not make; detail is the user's message
    NoSpace = 3, // the disk is full
    NotWritable = 4,
    FileChanged = 5, // the path no longer names the file that was read
    OutOfMemory = 6,
    Internal = 7,
    Usage = 8,
};

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kMaxPayload = 1u << 30;

void appendRecord(std::string& out, Tag tag, std::string_view payload);
// Takes one complete record from the front of buf (advancing pos); false when
// more bytes are needed.
bool nextRecord(const std::string& buf, std::size_t& pos, Tag& tag, std::string_view& payload);

std::string encodeSchema(const schema::SchemaChange& c);
schema::SchemaChange decodeSchema(std::string_view payload);
std::string encodeTable(const TableChanges& t);
TableChanges decodeTable(std::string_view payload);
std::string encodeResult(const TableResult& r);
TableResult decodeResult(std::string_view payload);
std::string encodeError(ErrorCode code, std::string_view detail);
ErrorCode decodeError(std::string_view payload, std::string& detail);

} // namespace sorvane::jetfile::changewire
