#pragma once
// Values as the reader process decodes them from a file and sends them to the
// program. Plain C++ (no Qt), shared by both sides of the pipe.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::wire {

enum class Kind : std::uint8_t {
    Null = 0,
    Bool,     // i: 0 or 1 (Jet stores booleans in the row's null mask)
    Int,      // i: Byte, Integer, Long Integer
    Single,   // d: the float widened exactly
    Double,   // d
    Currency, // i: value x 10000, exact
    DateTime, // d: the stored Jet double, untouched (see data/core/JetDate.h)
    Text,     // bytes: UTF-8 (Text and Memo), exact, characters outside the BMP included
    Binary,   // bytes: raw (Binary and OLE), exact, NUL bytes included
    Guid,     // bytes: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case
    Decimal,  // bytes: exact decimal text, e.g. "-12345.6789" (scale digits kept)
};

struct Value {
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string bytes;
};

using Row = std::vector<Value>;

// ---------------------------------------------------------------------------
// The byte stream on the reader's record descriptor: a sequence of records,
// each
//   tag (1 byte) | payload length (4 bytes, little endian) | payload.
// The first record is Hello, the last End (or Error). Anything else — a
// missing End, an unknown tag, a payload that does not parse — means the
// reader died or wrote garbage.

enum class Tag : std::uint8_t {
    Hello = 'H',    // "SVRD" + version byte
    Object = 'O',   // one catalogue object with its columns
    Table = 'T',    // before a table's rows: its columns and recorded row count
    Row = 'R',      // one table row, with its row pointer
    Progress = 'P', // empty: the reader is working (sent after a second without output)
    Warning = 'W',  // UTF-8 detail: damage the reader read around (rows skipped)
    End = 'Z',      // varint: number of Object/Row records sent
    Error = 'E',    // ErrorCode byte + UTF-8 detail (not shown to users as is)
};

enum class ErrorCode : std::uint8_t {
    Usage = 1,       // bad command line
    NotDatabase = 2, // libmdb could not open the file
    Damaged = 3,     // catalogue or table structures do not read
    NoSuchTable = 4,
    OutOfMemory = 5,
    DamagedValue = 6, // a memo or OLE value that does not read; detail: column, '\n', reason
};

// What makes a long value unreadable (the reason of a DamagedValue error).
inline constexpr std::string_view kChainLoops = "loops";
inline constexpr std::string_view kChainTooLong = "past-length";
inline constexpr std::string_view kChainTooShort = "short";
inline constexpr std::string_view kChainMissing = "missing-page";

enum class ObjectType : std::uint8_t { Table = 0, View = 1, SystemTable = 2 };

struct ColumnInfo {
    std::string name; // UTF-8
    int type = 0;     // Jet type code
    int size = 0;     // Text: characters
    int precision = 0;
    int scale = 0;
    bool required = false;
    bool autoNumber = false;
    bool allowZeroLength = true; // Text and Memo: the property AllowZeroLength
    // Column properties as the file stores them (UTF-8 Jet expressions);
    // empty when the column has none.
    std::string defaultValue;
    std::string validationRule;
    std::string validationText;
};

// Where a row is: data page and slot in its row table. A row moved to another
// page keeps the pointer of its slot. As one number (rowid()) it is unique in
// the file and ascends in the table's stored order.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    std::int64_t rowid() const { return std::int64_t(page) << 8 | row; }
    static RowPointer fromRowid(std::int64_t id) { return {std::uint32_t(id >> 8), std::uint8_t(id & 0xff)}; }
    bool operator==(const RowPointer&) const = default;
};

// Sent before a table's rows: the columns as the reader found them in the
// table definition, and the row count that definition records.
struct TableHead {
    std::string name; // UTF-8
    std::uint64_t recordedRows = 0;
    std::vector<ColumnInfo> columns;
};

struct ObjectInfo {
    std::string name; // UTF-8
    ObjectType type = ObjectType::Table;
    std::int32_t objectId = 0;
    std::vector<ColumnInfo> columns;
    std::string validationRule; // the table's own rule and its text; empty when none
    std::string validationText;
};

inline constexpr std::uint8_t kVersion = 3;
inline constexpr std::uint32_t kMaxPayload = 1u << 30;

// Raised by Decoder on a stream that does not follow the format.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds records into one growing buffer; the owner drains it (see take()).
class Encoder {
public:
    void hello();
    void object(const ObjectInfo& o);
    void tableHead(const TableHead& t);
    // A row is written value by value: beginRow, value…, endRow.
    void beginRow(RowPointer at, std::size_t columns);
    void value(const Value& v);
    void nullValue() { buf_.push_back(char(Kind::Null)); }
    void intValue(Kind k, std::int64_t i);
    void realValue(Kind k, double d);
    void bytesValue(Kind k, std::string_view bytes);
    void endRow();
    void progress();
    void warning(std::string_view detail);
    void end(std::uint64_t count);
    void error(ErrorCode code, std::string_view detail);
    // Cuts off a record left unfinished by an exception (a row whose value
    // did not decode, an allocation that failed), so the stream still parses.
    void dropUnfinished();

    // True between the start and the end of a record (a row being written).
    bool recordOpen() const { return openAt_ != kNone; }
    std::string& buffer() { return buf_; }
    std::size_t size() const { return buf_.size(); }

private:
    std::size_t open(Tag t);
    void close(std::size_t at);
    void varint(std::uint64_t v);
    void str(std::string_view s);
    void columns(const std::vector<ColumnInfo>& cols);

    static constexpr std::size_t kNone = std::size_t(-1);
    std::string buf_;
    std::size_t openAt_ = kNone; // length field of the record being written
};

struct Record {
    Tag tag{};
    std::string_view payload;
};

// Splits a byte stream into records. Feed bytes as they arrive; next() returns
// complete records until more bytes are needed.
class Decoder {
public:
    void feed(const char* data, std::size_t n);
    // The record stays valid until the next call of feed() or next().
    bool next(Record& r);
    // Bytes of an unfinished record still waiting.
    std::size_t pending() const { return buf_.size() - pos_; }

private:
    std::string buf_;
    std::size_t pos_ = 0;
};

// Payload parsers (FormatError on malformed payloads).
void parseHello(std::string_view payload);
ObjectInfo parseObject(std::string_view payload);
TableHead parseTableHead(std::string_view payload);
void parseRow(std::string_view payload, RowPointer& at, Row& row); // reuses row's storage
std::string parseWarning(std::string_view payload);
std::uint64_t parseEnd(std::string_view payload);
ErrorCode parseError(std::string_view payload, std::string& detail);

} // namespace sorvane::wire
