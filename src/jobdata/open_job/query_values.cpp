/*
 * Turns values and rows of the table engine's query results into Qt values and job rows. toVariant
 * maps each value kind to a Qt type, sending day counts through tableDateToQDate and splitting
 * timestamps into day and milliseconds. currentRow builds a JobRow from a query's current row,
 * taking its column names and lookup from a per-thread cache that is rebuilt only when the column
 * names change. Memo columns become bytes, held as a view into the decoded table when the query
 * gives an owner, which the row then keeps.
 */
#include "jobdata/open_job/query_values.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
// Julian day number of 0001-01-01 in the proleptic Gregorian calendar, which the table
// files count their dates from (as day 1).
constexpr qint64 kJulianDayOfYearOne = 1721426;
constexpr qint64 kMsPerDay = 86400000;
}  // namespace

QDate tableDateToQDate(std::int64_t days) {
    if (days <= 0)
        return {};
    // Day 1 maps to Julian day 1721426, which is 0001-01-01; day 2 maps to 0001-01-02.
    return QDate::fromJulianDay(kJulianDayOfYearOne + days - 1);
}

QVariant toVariant(const paradox::Value& value) {
    using K = paradox::ValueKind;
    switch (value.kind) {
        case K::Null:
            return {};
        case K::Integer:
            return QVariant::fromValue<qint64>(value.integer);
        case K::Real:
            return value.real;
        case K::Bool:
            return value.integer != 0;
        case K::Date:
            return tableDateToQDate(value.integer);
        case K::Time:
            // Taking the value modulo one day keeps it inside a day, so it fits the int that QTime
            // takes.
            return QTime::fromMSecsSinceStartOfDay(static_cast<int>(value.integer % kMsPerDay));
        case K::Timestamp: {
            // A timestamp counts milliseconds on the same day scale: 2 × 86400000 + 3600000 gives
            // day 2 (0001-01-02) and 3600000 ms (01:00).
            const qint64 days = value.integer / kMsPerDay;
            const qint64 ms = value.integer % kMsPerDay;
            return QDateTime(tableDateToQDate(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
        }
        case K::Text:
            return QString::fromStdString(value.bytes);
        case K::Bytes:
            return QByteArray::fromStdString(value.bytes);
    }
    return {};
}

bool isMemoColumn(const localsql::ResultColumn& column) {
    return column.hasFieldType && (column.fieldType == paradox::FieldType::Memo ||
                                   column.fieldType == paradox::FieldType::FormattedMemo);
}

QVariant memoValue(const paradox::Value& value) {
    // Memo text stays as its raw bytes and is not decoded into a QString.
    return value.kind == paradox::ValueKind::Text || value.kind == paradox::ValueKind::Bytes
               ? QVariant(QByteArray::fromStdString(value.bytes))
               : toVariant(value);
}

namespace {

// The column names of a query as its rows hold them, and their lookup: made once for the
// rows of the same columns that follow each other on a thread.
struct RowNames {
    std::vector<std::string> columns;
    QStringList names;
    std::shared_ptr<const ColumnLookup> lookup;
};

const RowNames& rowNamesOf(const localsql::Query& query) {
    // Each thread has its own copy, so threads do not share it. Rows keep the old lookup through
    // their shared_ptr when it is rebuilt.
    thread_local RowNames kept;
    // The cache is reused only when the count and every name match, in order.
    bool same = kept.columns.size() == query.columnCount();
    for (std::size_t i = 0; same && i < query.columnCount(); ++i) {
        same = kept.columns[i] == query.columns()[i].name;
    }
    if (!same) {
        kept.columns.clear();
        kept.names.clear();
        for (std::size_t i = 0; i < query.columnCount(); ++i) {
            kept.columns.push_back(query.columns()[i].name);
            kept.names << QString::fromStdString(query.columns()[i].name);
        }
        kept.lookup = std::make_shared<const ColumnLookup>(kept.names);
    }
    return kept;
}

}  // namespace

JobRow currentRow(const localsql::Query& query) {
    JobRow row;
    const RowNames& names = rowNamesOf(query);
    row.names = names.names;
    row.values.reserve(qsizetype(query.columnCount()));
    for (std::size_t i = 0; i < query.columnCount(); ++i) {
        const localsql::ResultColumn& column = query.columns()[i];
        // A null memo goes through toVariant, which gives a null QVariant.
        if (!isMemoColumn(column) || query.isNull(i)) {
            row.values << toVariant(query.value(i));
            continue;
        }
        // A memo whose bytes lie in a decoded table: held as a view, the table kept with
        // the row.
        localsql::Query::SharedBytes shared = query.sharedBytes(i);
        if (shared.owner) {
            const QByteArrayView bytes(shared.bytes.data(), qsizetype(shared.bytes.size()));
            // fromRawData does not copy, so the owner must outlive the row. The empty case gives
            // an empty, non-null array.
            row.values << (bytes.isEmpty() ? QByteArray("")
                                           : QByteArray::fromRawData(bytes.data(), bytes.size()));
            // Each owner is stored once, even when several memo columns lie in the same table.
            if (std::find(row.owners.begin(), row.owners.end(), shared.owner) == row.owners.end()) {
                row.owners.push_back(shared.owner);
            }
            continue;
        }
        // With no owner, the bytes are copied through memoValue.
        row.values << memoValue(query.value(i));
    }
    row.lookup = names.lookup;
    return row;
}
