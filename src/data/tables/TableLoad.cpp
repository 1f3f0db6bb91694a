#include "data/tables/TableLoad.h"

#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"
#include "data/core/JetDate.h"
#include "data/core/NumberText.h"
#include "data/readerclient/MdbReader.h"
#include "data/readerclient/Messages.h"
#include "data/sqlite/Sqlite.h"
#include "data/tables/FieldMapping.h"
#include "data/tables/RowWrite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

// A load runs on three sides at once: the reader process decodes the file,
// this thread takes its rows off the pipe and makes them ready to bind, and
// a second thread binds and steps the INSERTs. SQLite's part is the larger
// one; the connection is used by that thread alone until the load ends.

namespace sorvane::data {

namespace {

// Rows go in by statements of many rows each: one sqlite3_step per row costs
// about three times as much per row as a statement of 32.
constexpr int kRowsPerInsert = 32;
// Within what every SQLite build allows for parameters of one statement.
constexpr int kMaxParameters = 999;
// Rows handed over at once, and batches in flight: enough to keep both
// threads busy, little memory.
constexpr int kRowsPerBatch = 512;
constexpr int kBatches = 4;

// The SQLite table of a catalogue table: its own name unless the caller
// gives another.
QString tableName(const TableSchema& t, const QString& sqlName)
{
    return sqlite::quoteIdentifier(sqlName.isEmpty() ? t.name : sqlName);
}

// The row's pointer goes first, as its rowid, when a name for the rowid is
// left free by the table's columns.
sqlite::Statement prepareInsert(sqlite3* db, const TableSchema& table, const QString& sqlName, int rows)
{
    const QString rowid = rowidName(table);
    const int n = static_cast<int>(table.columns.size()) + (rowid.isEmpty() ? 0 : 1);
    QStringList names;
    if (!rowid.isEmpty())
        names << rowid;
    for (const ColumnSchema& c : table.columns)
        names << sqlite::quoteIdentifier(c.name);
    QString row = QStringLiteral("(");
    for (int i = 0; i < n; ++i)
        row += i ? QStringLiteral(",?") : QStringLiteral("?");
    row += u')';
    QStringList rowList;
    for (int r = 0; r < rows; ++r)
        rowList << row;
    return sqlite::prepare(db,
                           QStringLiteral("INSERT INTO %1(%2) VALUES %3")
                               .arg(tableName(table, sqlName), names.join(u','), rowList.join(u',')));
}

} // namespace

// A value as it will be bound: dates already as their text, decimals as
// their keys.
void copyForBinding(const wire::Value& from, wire::Value& to)
{
    to.kind = from.kind;
    to.i = from.i;
    to.d = from.d;
    switch (from.kind) {
    case wire::Kind::Text:
    case wire::Kind::Guid:
    case wire::Kind::Binary: to.bytes.assign(from.bytes); break;
    case wire::Kind::Decimal: to.bytes = numberTextKey(from.bytes).value_or(std::string()); break;
    case wire::Kind::DateTime: toIsoText(fromJetDouble(from.d), to.bytes); break;
    default: break;
    }
}

// SQLite's result code of the bind.
int bindValue(sqlite3_stmt* st, int p, const wire::Value& v)
{
    using wire::Kind;
    switch (v.kind) {
    case Kind::Null: return sqlite3_bind_null(st, p);
    case Kind::Bool: return sqlite3_bind_int(st, p, v.i ? -1 : 0);
    case Kind::Int: return sqlite3_bind_int64(st, p, v.i);
    case Kind::Single:
    case Kind::Double: return sqlite3_bind_double(st, p, v.d);
    // Currency as its ten-thousandths, exact.
    case Kind::Currency: return sqlite3_bind_int64(st, p, v.i);
    case Kind::DateTime: // copyForBinding() made the text
    case Kind::Text:
    case Kind::Guid:
        // The rows outlive their statement's step: no copy by SQLite.
        return sqlite3_bind_text(st, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
    case Kind::Binary: return sqlite3_bind_blob(st, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
    // copyForBinding() made the key; a text that is no number is Null.
    case Kind::Decimal:
        if (v.bytes.empty())
            return sqlite3_bind_null(st, p);
        return sqlite3_bind_blob(st, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

namespace {

struct Batch {
    std::vector<wire::Row> rows;
    std::vector<std::int64_t> rowids;
    int count = 0;
};

// The two INSERTs a table's copy is filled through, of many rows at once
// and of one, and the loop that hands every row to them in order.
class RowInserts {
public:
    RowInserts(sqlite3* db, const TableSchema& table, const QString& sqlName)
        : db_(db), columns_(static_cast<int>(table.columns.size())), withRowid_(!rowidName(table).isEmpty()),
          width_(columns_ + (withRowid_ ? 1 : 0)),
          perInsert_(std::max(1, std::min(kRowsPerInsert, kMaxParameters / width_))),
          many_(prepareInsert(db, table, sqlName, perInsert_)), one_(prepareInsert(db, table, sqlName, 1))
    {}

    sqlite3* db() const { return db_; }
    int columns() const { return columns_; }
    bool withRowid() const { return withRowid_; }
    int perInsert() const { return perInsert_; }

    // Rows 0 to n - 1; bind(statement, first parameter, slot in the
    // statement, row) binds one row. Stops before a statement when stop().
    template <class Bind, class Stop>
    void insert(int n, Bind bind, Stop stop)
    {
        int r = 0;
        for (; r + perInsert_ <= n; r += perInsert_) {
            if (stop())
                return;
            for (int k = 0; k < perInsert_; ++k)
                bind(many_.get(), k * width_ + 1, k, r + k);
            step(many_.get());
        }
        for (; r < n; ++r) {
            bind(one_.get(), 1, 0, r);
            step(one_.get());
        }
    }

private:
    void step(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            sqlite::fail(db_);
        sqlite3_reset(st);
    }

    sqlite3* db_;
    int columns_;
    bool withRowid_;
    int width_; // parameters per row
    int perInsert_;
    sqlite::Statement many_;
    sqlite::Statement one_;
};

// Binds and steps; used by the inserting thread only.
class Inserter {
public:
    Inserter(sqlite3* db, const TableSchema& table, const QString& sqlName) : inserts_(db, table, sqlName) {}

    void insert(const Batch& b)
    {
        inserts_.insert(
            b.count, [&](sqlite3_stmt* st, int p, int, int r) { bindRow(st, p, b, r); }, [] { return false; });
    }

private:
    void bindRow(sqlite3_stmt* st, int p, const Batch& b, int r)
    {
        sqlite3* db = inserts_.db();
        if (inserts_.withRowid() && sqlite3_bind_int64(st, p++, b.rowids[r]) != SQLITE_OK)
            sqlite::fail(db);
        for (int i = 0; i < inserts_.columns(); ++i)
            if (bindValue(st, p + i, b.rows[r][i]) != SQLITE_OK)
                sqlite::fail(db);
    }

    RowInserts inserts_;
};

// Takes the reader's rows into batches and hands them to the inserting
// thread. A failure on that side surfaces here at the next row, which stops
// the reader; finish() or the destructor waits for the thread.
class InsertSink final : public RowSink {
public:
    InsertSink(sqlite3* db, const TableSchema& table, const QString& sqlName)
        : columns_(static_cast<int>(table.columns.size())), inserter_(db, table, sqlName)
    {
        for (int i = 0; i < kBatches; ++i) {
            batches_.push_back(Batch{std::vector<wire::Row>(kRowsPerBatch, wire::Row(columns_)),
                                     std::vector<std::int64_t>(kRowsPerBatch), 0});
            free_.push_back(&batches_.back());
        }
        thread_ = std::thread([this] { insertLoop(); });
    }

    ~InsertSink() override
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            abandoned_ = true; // only a failed load gets here without finish()
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void row(const wire::Row& values) override { rowAt({}, values); }

    void rowAt(const wire::RowPointer& at, const wire::Row& values) override
    {
        if (!current_)
            current_ = takeFree();
        current_->rowids[current_->count] = at.rowid();
        wire::Row& keep = current_->rows[current_->count];
        const int n = std::min(columns_, static_cast<int>(values.size()));
        for (int i = 0; i < n; ++i)
            copyForBinding(values[i], keep[i]);
        for (int i = n; i < columns_; ++i)
            keep[i].kind = wire::Kind::Null;
        if (++current_->count == kRowsPerBatch)
            handOver();
    }

    // All rows are in, or the first failure of the inserting side is thrown.
    void finish()
    {
        if (current_ && current_->count > 0)
            handOver();
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    Batch* takeFree()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || error_; });
        if (error_)
            std::rethrow_exception(error_);
        Batch* b = free_.back();
        free_.pop_back();
        b->count = 0;
        return b;
    }

    void handOver()
    {
        {
            std::lock_guard lock(mutex_);
            full_.push_back(current_);
        }
        current_ = nullptr;
        changed_.notify_all();
    }

    void insertLoop()
    {
        for (;;) {
            Batch* b = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !full_.empty() || closed_; });
                if (abandoned_ || full_.empty())
                    return;
                b = full_.front();
                full_.pop_front();
            }
            try {
                inserter_.insert(*b);
            } catch (...) {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            {
                std::lock_guard lock(mutex_);
                free_.push_back(b);
            }
            changed_.notify_all();
        }
    }

    int columns_;
    Inserter inserter_;
    std::deque<Batch> batches_; // stable addresses
    std::vector<Batch*> free_;
    std::deque<Batch*> full_;
    Batch* current_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool abandoned_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

} // namespace

QString rowidName(const TableSchema& table)
{
    for (const QString& name : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        bool taken = false;
        for (const ColumnSchema& c : table.columns)
            taken = taken || c.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
    return {};
}

void createTable(sqlite3* db, const TableSchema& table, const QString& sqlName)
{
    QStringList columns;
    for (const ColumnSchema& c : table.columns)
        columns << sqlite::quoteIdentifier(c.name) + u' ' + declaredType(c);
    if (columns.isEmpty())
        columns << QStringLiteral("\"\""); // SQLite needs a column
    sqlite::exec(
        db, QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(table, sqlName), columns.join(QStringLiteral(", "))));
}

TableRead loadRows(sqlite3* db, MdbReader& reader, const TableSchema& table, const QString& sqlName)
{
    if (table.columns.empty())
        return {};
    sqlite::exec(db, QStringLiteral("BEGIN"));
    try {
        TableRead read;
        {
            InsertSink sink(db, table, sqlName);
            read = reader.readRows(table.name, sink, &table.columns);
            sink.finish();
        }
        // Rows from a file that changed under the read may mix two states of
        // it: none of them stay.
        if (reader.fileChanged())
            throw DataError(readmsg::changedWhileRead(reader.path()));
        sqlite::exec(db, QStringLiteral("COMMIT"));
        return read;
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// --- the image of a whole table ------------------------------------------------

namespace {

// SQLite's affinity of each declared type (FieldMapping.h): what it makes of
// the values bound to the column.
// Currency and Numeric columns hold exact values (see FieldMapping.cpp).
enum class Affinity { Integer, Numeric, Real, Text, Blob, Currency, Decimal };

Affinity affinityOf(const ColumnSchema& c)
{
    switch (static_cast<JetType>(c.jetType)) {
    case JetType::Byte:
    case JetType::Integer:
    case JetType::LongInteger: return Affinity::Integer;
    case JetType::Boolean:
    case JetType::DateTime: return Affinity::Numeric;
    case JetType::Single:
    case JetType::Double: return Affinity::Real;
    case JetType::Currency: return Affinity::Currency;
    case JetType::Numeric: return Affinity::Decimal;
    case JetType::Text:
    case JetType::Memo:
    case JetType::RepID: return Affinity::Text;
    default: return Affinity::Blob;
    }
}

} // namespace

struct TableImage::State {
    std::vector<Affinity> affinity;
    std::vector<bool> date;
    ResultBuilder builder;
    // Pointers in a file of at most 2 GB fit 32 bits (a page number below
    // 2^24, a slot below 256); four bytes a row instead of eight.
    std::vector<std::uint32_t> rowids;
    std::shared_ptr<const ResultTable> rows;
    std::int64_t byteBound;
    std::int64_t bytes = 0;
    bool withRowid;
    bool failed = false;

    State(const TableSchema& table, std::int64_t bound, SortOrder textOrder)
        : builder(fieldsOf(table)), byteBound(bound), withRowid(!rowidName(table).isEmpty())
    {
        builder.setTextOrder(textOrder);
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const ColumnSchema& c = table.columns[i];
            affinity.push_back(affinityOf(c));
            date.push_back(c.jetType == static_cast<int>(JetType::DateTime));
            builder.setStyle(int(i), valueStyleFor(c));
        }
    }

    // As runToResult names and types a column read from a table.
    static std::vector<ResultField> fieldsOf(const TableSchema& table)
    {
        std::vector<ResultField> fields;
        for (const ColumnSchema& c : table.columns) {
            ResultField f;
            f.fieldName = c.name;
            f.def = fieldDefFor(c);
            f.def.name = c.name;
            f.kind = FieldKind::Data;
            fields.push_back(std::move(f));
        }
        return fields;
    }

    // The cell that reading the copy back gives for a value as the reader
    // sends it, bound as bindValue() binds it: a double goes in as REAL
    // (NaN as NULL; a whole number is kept as an integer and read back as
    // that double, so -0.0 comes back as 0.0), a date as its text, read
    // back as a date. False for a value this column would treat another way
    // than these.
    bool cell(int i, const wire::Value& v)
    {
        using wire::Kind;
        const Affinity a = affinity[std::size_t(i)];
        switch (v.kind) {
        case Kind::Null: builder.appendNull(i); return true;
        case Kind::Bool:
        case Kind::Int:
            if (a != Affinity::Numeric && a != Affinity::Integer)
                return false;
            builder.appendInt(i, v.kind == Kind::Bool ? (v.i ? -1 : 0) : v.i);
            return true;
        case Kind::Currency:
            if (a != Affinity::Currency)
                return false;
            builder.appendCurrency(i, v.i);
            return true;
        case Kind::Decimal: {
            // The copy holds its key, which reads back as this text; a text
            // that is no number is Null there.
            if (a != Affinity::Decimal)
                return false;
            const auto d = parseDecimal(v.bytes);
            if (!d) {
                builder.appendNull(i);
                return true;
            }
            const std::string text = decimalText(*d);
            builder.appendDecimal(i, text);
            bytes += std::int64_t(text.size());
            return true;
        }
        case Kind::Single:
        case Kind::Double: {
            if (a != Affinity::Real)
                return false;
            const double d = v.d;
            if (std::isnan(d))
                builder.appendNull(i);
            else
                builder.appendReal(i, d == 0 ? 0.0 : d);
            return true;
        }
        case Kind::DateTime: {
            // Its text (toIsoText) reads back as the same date for the
            // years of four digits; other years are written otherwise.
            const CivilDateTime t = fromJetDouble(v.d);
            if (a != Affinity::Numeric || !date[std::size_t(i)] || t.year < 0 || t.year > 9999)
                return false;
            builder.appendDate(i, dateSeconds(t));
            bytes += 19;
            return true;
        }
        case Kind::Text:
        case Kind::Guid:
            if (a != Affinity::Text)
                return false;
            builder.appendText(i, v.bytes);
            bytes += std::int64_t(v.bytes.size());
            return true;
        case Kind::Binary:
            if (a != Affinity::Blob)
                return false;
            builder.appendBlob(i, v.bytes);
            bytes += std::int64_t(v.bytes.size());
            return true;
        }
        return false;
    }

    void giveUp()
    {
        failed = true;
        builder = ResultBuilder({}); // lets go of the rows
        rowids = {};
    }
};

TableImage::TableImage(const TableSchema& table, std::int64_t byteBound, SortOrder textOrder)
    : d(std::make_unique<State>(table, byteBound, textOrder))
{}
TableImage::~TableImage() = default;

void TableImage::begin(std::uint64_t recordedRows)
{
    // A damaged definition may record any count: beyond a few million rows
    // the columns grow as they go.
    if (d->failed)
        return;
    const int n = int(std::min<std::uint64_t>(recordedRows, 4'000'000));
    d->builder.reserve(n);
    d->rowids.reserve(std::size_t(n));
}

void TableImage::row(const wire::Row& values) { rowAt({}, values); }

void TableImage::rowAt(const wire::RowPointer& at, const wire::Row& values)
{
    if (d->failed)
        return;
    // SQLite gives the rows in rowid order; the reader sends them so.
    const std::int64_t rowid = at.rowid();
    if (rowid > std::int64_t(UINT32_MAX) || (d->withRowid && !d->rowids.empty() && rowid <= d->rowids.back()))
        return d->giveUp();
    d->rowids.push_back(std::uint32_t(rowid));
    const int n = d->builder.columnCount();
    d->bytes += std::int64_t(n) * 16;
    for (int i = 0; i < n; ++i) {
        static const wire::Value kNull;
        if (!d->cell(i, i < int(values.size()) ? values[std::size_t(i)] : kNull))
            return d->giveUp();
    }
    d->builder.endRow();
    if (d->bytes > d->byteBound)
        d->giveUp();
}

std::shared_ptr<const ResultTable> TableImage::rows()
{
    if (d->failed)
        return nullptr;
    if (!d->rows)
        d->rows = d->builder.finish();
    return d->rows;
}

std::vector<std::uint32_t> TableImage::takeRowids() { return std::move(d->rowids); }

TableRead readImage(MdbReader& reader, const TableSchema& table, TableImage& image)
{
    TableRead read = reader.readRows(table.name, image, &table.columns);
    if (reader.fileChanged())
        throw DataError(readmsg::changedWhileRead(reader.path()));
    return read;
}

// --- copying an image into SQLite on a thread of its own -------------------------

namespace {

// Binds the cells of an image as bindValue() binds the values they came
// from: a date as its text again.
class ImageInserter {
public:
    ImageInserter(sqlite3* db, const TableSchema& table, const QString& sqlName)
        : inserts_(db, table, sqlName), texts_(std::size_t(inserts_.perInsert()) * std::size_t(inserts_.columns()))
    {}

    // Every row, in order; stops early when asked to.
    void insert(const ResultTable& rows, const std::vector<std::uint32_t>& rowids, const std::atomic<bool>& stop)
    {
        inserts_.insert(
            rows.rowCount(), [&](sqlite3_stmt* st, int p, int k, int r) { bindRow(st, p, k, rows, rowids, r); },
            [&] { return stop.load(std::memory_order_relaxed); });
    }

private:
    void bindRow(sqlite3_stmt* st, int p, int k, const ResultTable& rows, const std::vector<std::uint32_t>& rowids,
                 int r)
    {
        sqlite3* db = inserts_.db();
        const int columns = inserts_.columns();
        if (inserts_.withRowid() && sqlite3_bind_int64(st, p++, rowids[std::size_t(r)]) != SQLITE_OK)
            sqlite::fail(db);
        for (int i = 0; i < columns; ++i) {
            const StoredCell c = rows.storedCell(r, i);
            int rc = SQLITE_OK;
            switch (c.kind) {
            case StoredCell::Kind::Null: rc = sqlite3_bind_null(st, p + i); break;
            case StoredCell::Kind::Int: rc = sqlite3_bind_int64(st, p + i, c.i); break;
            case StoredCell::Kind::Real: rc = sqlite3_bind_double(st, p + i, c.d); break;
            case StoredCell::Kind::Text:
                rc = sqlite3_bind_text(st, p + i, c.bytes.data(), int(c.bytes.size()), SQLITE_STATIC);
                break;
            case StoredCell::Kind::Blob:
                rc = sqlite3_bind_blob(st, p + i, c.bytes.data(), int(c.bytes.size()), SQLITE_STATIC);
                break;
            case StoredCell::Kind::Decimal: {
                std::string& key = texts_[std::size_t(k) * std::size_t(columns) + std::size_t(i)];
                key = numberTextKey(c.bytes).value_or(std::string());
                rc = key.empty() ? sqlite3_bind_null(st, p + i)
                                 : sqlite3_bind_blob(st, p + i, key.data(), int(key.size()), SQLITE_STATIC);
                break;
            }
            case StoredCell::Kind::Date: {
                std::string& text = texts_[std::size_t(k) * std::size_t(columns) + std::size_t(i)];
                toIsoText(civilFromSeconds(c.i), text);
                rc = sqlite3_bind_text(st, p + i, text.data(), int(text.size()), SQLITE_STATIC);
                break;
            }
            }
            if (rc != SQLITE_OK)
                sqlite::fail(db);
        }
    }

    RowInserts inserts_;
    std::vector<std::string> texts_; // a date's text or a decimal's key stays until its statement is stepped
};

} // namespace

struct BackgroundLoad::State {
    sqlite3* db;
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    std::thread thread;
    bool done = false;
};

BackgroundLoad::BackgroundLoad(sqlite3* db, const TableSchema& table, const QString& sqlName,
                               std::shared_ptr<const ResultTable> rows, std::vector<std::uint32_t> rowids)
    : d(std::make_unique<State>())
{
    d->db = db;
    auto inserter = std::make_shared<ImageInserter>(db, table, sqlName);
    sqlite::exec(db, QStringLiteral("BEGIN"));
    try {
        d->thread = std::thread([state = d.get(), inserter, rows = std::move(rows), ids = std::move(rowids)]() mutable {
            try {
                inserter->insert(*rows, ids, state->stop);
            } catch (...) {
                state->error = std::current_exception();
            }
            // Done with them: what is left waits only for its commit.
            ids = {};
            rows.reset();
            inserter.reset();
        });
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

BackgroundLoad::~BackgroundLoad()
{
    if (d->done)
        return;
    d->stop = true;
    if (d->thread.joinable())
        d->thread.join();
    sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void BackgroundLoad::finish()
{
    if (d->done)
        return;
    d->thread.join();
    d->done = true;
    if (d->error || d->stop) {
        sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (d->error)
            std::rethrow_exception(d->error);
        return;
    }
    try {
        sqlite::exec(d->db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace sorvane::data
