#pragma once
// Typed column storage of one result: no object per cell. Texts are made on
// demand by the field type's rules (see the comments in ResultTable.cpp).
#include "data/DataSet.h"

#include <QVariant>
#include <memory>
#include <vector>

namespace sorvane::data {

class ResultTable {
public:
    virtual ~ResultTable() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual const FieldInfo& field(int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual QString editText(int row, int column) const = 0;
    virtual QString displayText(int row, int column) const = 0;
    // Orders two rows by one column as the provider compares values
    // (NULL first, text case-insensitively); <0, 0, >0.
    virtual int compare(int rowA, int rowB, int column) const = 0;
};

// Builds a ResultTable row by row. Query uses it on SQLite's rows; tests use
// it to make small results without a database. Values: an invalid QVariant is
// NULL; integers, doubles, QString and QByteArray are stored by kind; the
// field's type decides how they are shown.
class ResultBuilder {
public:
    explicit ResultBuilder(std::vector<FieldInfo> fields);
    ~ResultBuilder();
    ResultBuilder(ResultBuilder&&) noexcept;
    ResultBuilder& operator=(ResultBuilder&&) noexcept;

    void addRow(const std::vector<QVariant>& values);
    std::unique_ptr<ResultTable> finish();

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace sorvane::data
