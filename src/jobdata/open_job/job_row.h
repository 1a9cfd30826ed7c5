#pragma once
// One row of the job table as a query returned it: column names and values side by side.
// Column names are matched without regard to case (the job list names "Fieldcount1", the
// views "FieldCount1"). The job dialog fills it from the current row of its job list.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

// Position of the first of names equal to name without regard to case, -1 when none.
inline qsizetype columnIndex(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

struct JobRow {
    QStringList names;
    QVariantList values;  // parallel to names; a missing value reads as null

    void append(const QString& name, const QVariant& value) {
        names << name;
        values << value;
    }
    // Position of the first column of that name, -1 when there is none.
    qsizetype indexOf(const QString& name) const { return columnIndex(names, name); }
    // The value of the column, a null QVariant when the row has no such column.
    QVariant value(const QString& name) const {
        const qsizetype i = indexOf(name);
        return i >= 0 && i < values.size() ? values[i] : QVariant();
    }
};

// How the row's columns are read. Integer: null 0; a number as it stands (a fraction
// rounded to the nearest, halves to even); text as a decimal integer, 0 when it is not one.
std::int32_t rowInteger(const JobRow& row, const QString& column);
// Text: null is empty.
QString rowText(const JobRow& row, const QString& column);
// Memo lines: split at CR, LF or CR LF; a break at the very end opens no further line; an
// empty memo has no lines.
QStringList rowMemoLines(const JobRow& row, const QString& column);
QStringList splitMemoLines(const QString& memo);
