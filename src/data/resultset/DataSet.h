#pragma once
// A result held in memory, with a current row, bookmarks, a sort string and
// notifications to the views that show it. Query fills it by running SQL; the
// grid reads it. The rows are stored compactly (typed columns, no object per
// cell); texts are made when a view asks for them.
#include "data/resultset/FieldTypes.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::data {

class ResultTable; // typed column storage, see ResultTable.h
struct DigitShapes;

// A row's identity in the result: its position in the result's own order.
// It stays valid while the rows are re-sorted, until the result is closed.
using Bookmark = std::int64_t;
inline constexpr Bookmark NoBookmark = -1;

enum class FieldKind { Data, Calculated, Lookup };

// One column of the open result, as the grid sees it.
struct ResultField {
    QString fieldName; // the name the statement gives the column
    FieldDef def;      // type, size, precision, required
    FieldKind kind = FieldKind::Data;
    QString keyFields; // lookup/calculated fields only; empty here
    bool visible = true;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // --- state -------------------------------------------------------------
    bool active() const;     // a result is open
    int recordCount() const; // 0 when closed
    int fieldCount() const;  // 0 when closed
    const ResultField& field(int column) const;
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when none
    std::vector<FieldDef> fieldDefs() const;

    // Opens the given result (replacing any open one) or closes it.
    void openResult(std::unique_ptr<ResultTable> result);
    virtual void close();

    // --- cells, by position in the current (sorted) order --------------------
    bool isNull(int row, int column) const;
    QString editText(int row, int column) const;      // full precision, for copying and measuring
    QString canonicalText(int row, int column) const; // for scripts: ISO dates, exact numbers
    QString displayText(int row, int column) const;   // what a cell shows
    QVariant value(int row, int column) const;
    // The distinct edit texts of a column, for measuring (ResultTable.h).
    std::vector<std::string> distinctEditTexts(int column, const DigitShapes& shapes) const;

    // --- current row ----------------------------------------------------------
    int recNo() const;      // position of the current row; -1 when closed or empty
    void setRecNo(int row); // clamps into range
    void first();
    void next(); // past the last row sets eof()
    void prior();
    void last();
    void moveBy(int rows);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;

    // --- bookmarks ------------------------------------------------------------
    Bookmark bookmark() const;          // of the current row; NoBookmark when none
    Bookmark bookmarkAt(int row) const; // of the row at a position
    int rowOf(Bookmark b) const;        // its position now; -1 when not valid
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b); // NoBookmark is ignored; throws DataError when closed or invalid
    int compareBookmarks(Bookmark a, Bookmark b) const; // record order (current order): <0, 0, >0

    // --- sort string -------------------------------------------------------
    // "NAME", "NAME DESC", "A ASC, B DESC", with any blanks around the parts.
    // Empty restores the result's own order. Throws DataError when no result
    // is open or a name is not a field of the result.
    QString sort() const;
    void setSort(const QString& sortString);

    // --- notifications to attached views -------------------------------------
    // Calls nest: views follow the data set again when every disable has been
    // matched by an enable, and are then told that everything may have changed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

signals:
    void opened();    // a new result (new fields) is open
    void closed();    // the result is gone
    void reordered(); // same rows and fields, new order
    void currentChanged(int row);
    void refreshed(); // after the last enableControls: re-read everything

protected:
    const ResultTable* result() const;
    // The result's row at a position in the current order; throws for one
    // out of range.
    int rowAtPosition(int position) const;

private:
    void notifyCurrent();
    struct State;
    std::unique_ptr<State> d;
};

} // namespace sorvane::data
