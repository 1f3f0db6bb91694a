#pragma once
// Typed column storage of one result: no object per cell. Texts are made on
// demand by the field type's rules (see the comments in ResultTable.cpp).
#include "data/core/JetDate.h"
#include "data/core/TextOrder.h"
#include "data/resultset/DataSet.h"

#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::data {

// Texts that a font sets equally wide, as a measuring view tells them: with
// `on`, a text made only of the ASCII characters marked in `plain` that holds
// a digit other than 0 stands for every text of its shape, and is given with
// its digits 1-9 written as 0 ("2023/5/17" as "0000/0/00").
struct DigitShapes {
    bool on = false;
    std::array<bool, 128> plain{};
};

// A cell as the result stores it, for code that copies a result in bulk:
// the bytes stay valid while the result lives.
struct StoredCell {
    // A Currency value is an Int of ten-thousandths; a Decimal its exact text.
    enum class Kind : std::uint8_t { Null, Int, Real, Text, Blob, Date, Decimal };
    Kind kind = Kind::Null;
    std::int64_t i = 0; // Int; Date: seconds as appendDate takes them
    double d = 0;       // Real
    std::string_view bytes;
};

class ResultTable {
public:
    virtual ~ResultTable() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual const ResultField& field(int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual QString editText(int row, int column) const = 0;
    virtual QString displayText(int row, int column) const = 0;
    // The machine-readable text scripts rely on: dates as YYYY-MM-DD
    // HH:MM:SS, numbers exact. The same as the edit text for every other type.
    virtual QString canonicalText(int row, int column) const { return editText(row, column); }
    // Orders two rows by one column as ORDER BY compares values
    // (NULL first, text case-insensitively); <0, 0, >0.
    virtual int compare(int rowA, int rowB, int column) const = 0;
    // Per row, its rank in one column's ascending order (equal values share a
    // rank). Sorting uses it so that each value is compared once, not per
    // comparison. The default derives it from compare().
    virtual std::vector<std::int32_t> ranks(int column) const;
    // Every distinct edit text of a column, as UTF-8, each once, in no
    // particular order; texts that `shapes` makes alike come once, as their
    // shape. NULLs give none. For measuring a column without a text per row.
    virtual std::vector<std::string> distinctEditTexts(int column, const DigitShapes& shapes) const;
    // The cell as stored. The default works it out from value().
    virtual StoredCell storedCell(int row, int column) const;
};

// A result that reads the rows of another one, which it shares with
// whoever else holds them (the rows do not change).
std::unique_ptr<ResultTable> sharedRows(std::shared_ptr<const ResultTable> rows);

// How the numbers of a column are written; derived from the field type unless
// set. Single and Double are both ftFloat, Currency and Numeric both ftBCD.
// Decimal: a Numeric column, its values with the column's scale;
// ComputedDecimal: a Decimal that a statement computes, each value with the
// digits it has ("0.5", "2", "0.3333333333333333333333333333").
enum class ValueStyle { Auto, Single, Double, Currency, Decimal, ComputedDecimal };

// Builds a ResultTable row by row. Query uses it on SQLite's rows; tests use
// it to make small results without a database. Values: an invalid QVariant is
// NULL; integers, doubles, QString and QByteArray are stored by kind; the
// field's type decides how they are shown.
class ResultBuilder {
public:
    explicit ResultBuilder(std::vector<ResultField> fields);
    ~ResultBuilder();
    ResultBuilder(ResultBuilder&&) noexcept;
    ResultBuilder& operator=(ResultBuilder&&) noexcept;

    void addRow(const std::vector<QVariant>& values);
    std::unique_ptr<ResultTable> finish();

    // Cell by cell, for bulk loads: one append per column, then endRow().
    void reserve(int rows);
    void appendNull(int column);
    void appendInt(int column, std::int64_t v);
    void appendReal(int column, double v);
    // Exact numbers: a Currency value as its count of ten-thousandths, a
    // Decimal as its exact text ("-12.5"); shown with the decimals of the
    // column's style (Currency: 4 to edit, 2 to show; Numeric: its scale).
    void appendCurrency(int column, std::int64_t tenThousandths);
    void appendDecimal(int column, std::string_view exactText);
    void appendText(int column, std::string_view utf8);
    void appendBlob(int column, std::string_view bytes);
    // A date as seconds since 1899-12-30 00:00:00, counted straight back for
    // earlier dates (the linear form of data/core/JetDate.h times 86400).
    void appendDate(int column, std::int64_t seconds);
    void endRow();

    int columnCount() const;
    // The field may be corrected until finish(), e.g. a computed column's
    // type once its values are known.
    ResultField& fieldAt(int column);
    void setStyle(int column, ValueStyle style);
    // The order a title click sorts text in: the file's (General unless set).
    void setTextOrder(SortOrder order);
    // Turns the texts of a column that read as "YYYY-MM-DD HH:MM:SS" into
    // dates (computed date columns arrive from SQLite as such texts).
    void textsToDates(int column);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace sorvane::data
