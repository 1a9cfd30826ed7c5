#pragma once
// One row of the job table as a query returned it: column names and values side by side.
// Column names are matched without regard to case (the job list names "Fieldcount1", the
// views "FieldCount1"). The job dialog fills it from the current row of its job list.
//
// A memo column's value is its bytes (a QByteArray of UTF-8 text, as the table engine
// decoded the table's code page), never a copy in UTF-16: a job row carries memos of
// hundreds of megabytes. When the bytes lie in a decoded table the row holds them without
// a copy and keeps that table alive in owners, so copies of the row cost nothing; the bytes
// (and every line read from them) are valid while the row or a copy of it lives.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <vector>

#include "settings/text_lines.h"

// Position of the first of names equal to name without regard to case, -1 when none.
inline qsizetype columnIndex(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Case folding maps each character to one: names of other lengths never match.
        if (names[i].size() == name.size() && names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The positions of a list of column names, found by a name without regard to case in one
// look-up instead of a comparison with every name. Made once for the rows of a query.
class ColumnLookup {
public:
    explicit ColumnLookup(const QStringList& names);
    // Position of the first of the names equal to name without regard to case, -1 when none;
    // names must be the list the lookup was made of (else it is searched name by name).
    qsizetype find(const QStringList& names, const QString& name) const;

private:
    QStringList m_names;
    std::vector<std::int32_t> m_slots;  // position + 1 of a name by its hash, 0 free
};

struct JobRow {
    QStringList names;
    QVariantList values;  // parallel to names; a missing value reads as null
    // What keeps the memo bytes alive that the values view without owning them.
    std::vector<std::shared_ptr<const void>> owners;
    // The lookup of names, where the row was read with one.
    std::shared_ptr<const ColumnLookup> lookup;

    void append(const QString& name, const QVariant& value) {
        names << name;
        values << value;
        lookup.reset();
    }
    // Position of the first column of that name, -1 when there is none.
    qsizetype indexOf(const QString& name) const {
        return lookup ? lookup->find(names, name) : columnIndex(names, name);
    }
    // The value of the column, a null QVariant when the row has no such column.
    QVariant value(const QString& name) const {
        const qsizetype i = indexOf(name);
        return i >= 0 && i < values.size() ? values[i] : QVariant();
    }
};

// How the row's columns are read. Integer: null 0; a number as it stands (a fraction
// rounded to the nearest, halves to even); text as a decimal integer, 0 when it is not one.
std::int32_t rowInteger(const JobRow& row, const QString& column);
// Text: null is empty; a memo's bytes decoded as UTF-8.
QString rowText(const JobRow& row, const QString& column);
// A memo's bytes: empty for null; a text value (a row built in memory) as UTF-8. Valid
// while the row lives.
QByteArray rowMemo(const JobRow& row, const QString& column);

// The lines of a memo's bytes: split at CR, LF or CR LF; a break at the very end opens no
// further line; an empty memo has no lines. A byte order mark opening the memo is no part
// of its first line.
TextLineCursor memoLines(QByteArrayView memo);
// The lines of a memo's bytes (as memoLines splits them) read as whole numbers (as
// memoLineInteger reads each), one at a time.
class MemoIntegers {
public:
    explicit MemoIntegers(QByteArrayView memo) : m_lines(memoLines(memo)) {}
    // The next line's number; false (value untouched) after the last line.
    bool next(std::int32_t& value);

private:
    TextLineCursor m_lines;
};
// A memo line as text, exactly as the memo holds it.
QString memoLineText(QByteArrayView line);
// Strict decimal integer: optional sign and digits, within 32 bits; false otherwise.
bool decimalInteger(QByteArrayView text, std::int32_t& value);
// A memo line as a whole number: blanks around it, a sign and leading zeros are allowed,
// and a zero byte ends the line; 0 when it is not a decimal integer of 32 bits.
std::int32_t memoLineInteger(QByteArrayView line);
