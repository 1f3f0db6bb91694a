#include "data/resultset/DataSet.h"

#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"
#include "data/resultset/SortString.h"

#include <algorithm>
#include <numeric>

namespace sorvane::data {

struct DataSet::State {
    std::unique_ptr<ResultTable> result;
    // position -> row of the result (the bookmark), and back; both empty
    // while the rows are in the result's own order, so that a result of
    // many rows costs no pair of lists that say nothing.
    std::vector<int> order;
    std::vector<int> position;
    int current = -1;
    bool bof = true;
    bool eof = true;
    QString sort;
    int disabled = 0;

    int count() const { return result ? result->rowCount() : 0; }
    void resetOrder()
    {
        order = {};
        position = {};
    }
    int rowAt(int p) const { return order.empty() ? p : order[std::size_t(p)]; }
    int positionOf(int row) const { return position.empty() ? row : position[std::size_t(row)]; }
};

DataSet::DataSet(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {}
DataSet::~DataSet() = default;

bool DataSet::active() const { return d->result != nullptr; }
int DataSet::recordCount() const { return d->count(); }
int DataSet::fieldCount() const { return d->result ? d->result->columnCount() : 0; }

const ResultField& DataSet::field(int column) const
{
    if (!d->result || column < 0 || column >= d->result->columnCount())
        throw DataError(QStringLiteral("字段序号 %1 超出范围").arg(column));
    return d->result->field(column);
}

int DataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (d->result->field(i).fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::vector<FieldDef> DataSet::fieldDefs() const
{
    std::vector<FieldDef> defs;
    defs.reserve(std::size_t(fieldCount()));
    for (int i = 0; i < fieldCount(); ++i)
        defs.push_back(d->result->field(i).def);
    return defs;
}

const ResultTable* DataSet::result() const { return d->result.get(); }

void DataSet::openResult(std::unique_ptr<ResultTable> result)
{
    if (!result) {
        close();
        return;
    }
    d->result = std::move(result);
    d->sort.clear();
    d->resetOrder();
    d->current = d->count() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->count() == 0;
    if (!d->disabled) {
        emit opened();
        notifyCurrent();
    }
}

void DataSet::close()
{
    const bool was = active();
    d->result.reset();
    d->order.clear();
    d->position.clear();
    d->current = -1;
    d->bof = d->eof = true;
    d->sort.clear();
    if (was && !d->disabled)
        emit closed();
}

// --- cells ---------------------------------------------------------------

int DataSet::rowAtPosition(int position) const
{
    if (position < 0 || position >= d->count())
        throw DataError(QStringLiteral("记录序号 %1 超出范围").arg(position));
    return d->rowAt(position);
}

bool DataSet::isNull(int row, int column) const { return d->result->isNull(rowAtPosition(row), column); }
QString DataSet::editText(int row, int column) const { return d->result->editText(rowAtPosition(row), column); }
QString DataSet::canonicalText(int row, int column) const
{
    return d->result->canonicalText(rowAtPosition(row), column);
}
QString DataSet::displayText(int row, int column) const { return d->result->displayText(rowAtPosition(row), column); }
QVariant DataSet::value(int row, int column) const { return d->result->value(rowAtPosition(row), column); }
std::vector<std::string> DataSet::distinctEditTexts(int column, const DigitShapes& shapes) const
{
    if (!d->result)
        throw DataError(QStringLiteral("数据集未打开"));
    return d->result->distinctEditTexts(column, shapes);
}

// --- current row -----------------------------------------------------------

int DataSet::recNo() const { return d->current; }

void DataSet::setRecNo(int row)
{
    const int n = d->count();
    if (n == 0)
        return;
    d->current = std::clamp(row, 0, n - 1);
    d->bof = d->eof = false;
    notifyCurrent();
}

void DataSet::first()
{
    if (d->count() == 0)
        return;
    d->current = 0;
    d->bof = true;
    d->eof = false;
    notifyCurrent();
}

void DataSet::last()
{
    const int n = d->count();
    if (n == 0)
        return;
    d->current = n - 1;
    d->bof = false;
    d->eof = true;
    notifyCurrent();
}

void DataSet::next() { moveBy(1); }
void DataSet::prior() { moveBy(-1); }

void DataSet::moveBy(int rows)
{
    const int n = d->count();
    if (n == 0 || rows == 0)
        return;
    const long long target = static_cast<long long>(d->current) + rows;
    d->bof = d->eof = false;
    if (target >= n) {
        d->current = n - 1;
        d->eof = true;
    } else if (target < 0) {
        d->current = 0;
        d->bof = true;
    } else {
        d->current = static_cast<int>(target);
    }
    notifyCurrent();
}

bool DataSet::eof() const { return d->eof; }
bool DataSet::bof() const { return d->bof; }
bool DataSet::isEmpty() const { return d->count() == 0; }

void DataSet::notifyCurrent()
{
    if (!d->disabled)
        emit currentChanged(d->current);
}

// --- bookmarks -------------------------------------------------------------

Bookmark DataSet::bookmark() const { return d->current < 0 ? NoBookmark : d->rowAt(d->current); }

Bookmark DataSet::bookmarkAt(int row) const
{
    if (row < 0 || row >= d->count())
        return NoBookmark;
    return d->rowAt(row);
}

bool DataSet::bookmarkValid(Bookmark b) const { return b >= 0 && b < d->count(); }

int DataSet::rowOf(Bookmark b) const { return bookmarkValid(b) ? d->positionOf(static_cast<int>(b)) : -1; }

void DataSet::gotoBookmark(Bookmark b)
{
    if (b == NoBookmark)
        return;
    if (!active())
        throw DataError(QStringLiteral("数据集未打开，无法定位书签"));
    if (!bookmarkValid(b))
        throw DataError(QStringLiteral("书签无效：找不到该记录"));
    setRecNo(rowOf(b));
}

int DataSet::compareBookmarks(Bookmark a, Bookmark b) const
{
    // No bookmark orders before every row, as an empty position does.
    const int pa = rowOf(a), pb = rowOf(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- sort string -----------------------------------------------------------

QString DataSet::sort() const { return d->sort; }

void DataSet::setSort(const QString& sortString)
{
    if (!active())
        throw DataError(QStringLiteral("数据集未打开，无法排序"));
    const std::vector<SortKey> keys = parseSortString(sortString);
    std::vector<int> columns;
    for (const SortKey& k : keys) {
        const int c = fieldIndex(k.name);
        if (c < 0)
            throw DataError(QStringLiteral("找不到排序字段“%1”").arg(k.name));
        columns.push_back(c);
    }

    const Bookmark keep = bookmark();
    const int n = d->count();
    if (keys.empty()) {
        d->resetOrder();
        d->sort = sortString;
        if (keep != NoBookmark)
            d->current = static_cast<int>(keep);
        if (!d->disabled) {
            emit reordered();
            notifyCurrent();
        }
        return;
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    {
        std::vector<std::vector<std::int32_t>> ranks;
        ranks.reserve(columns.size());
        for (int c : columns)
            ranks.push_back(d->result->ranks(c));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const std::int32_t ra = ranks[k][a], rb = ranks[k][b];
                if (ra != rb)
                    return keys[k].descending ? ra > rb : ra < rb;
            }
            return false;
        });
    }
    d->order = std::move(order);
    d->position.assign(std::size_t(n), 0);
    for (int p = 0; p < n; ++p)
        d->position[std::size_t(d->order[p])] = p;
    d->sort = sortString;
    if (keep != NoBookmark)
        d->current = d->position[std::size_t(keep)];
    if (!d->disabled) {
        emit reordered();
        notifyCurrent();
    }
}

// --- notifications ---------------------------------------------------------

void DataSet::disableControls() { ++d->disabled; }

void DataSet::enableControls()
{
    if (d->disabled == 0)
        return;
    if (--d->disabled == 0)
        emit refreshed();
}

bool DataSet::controlsDisabled() const { return d->disabled > 0; }

} // namespace sorvane::data
