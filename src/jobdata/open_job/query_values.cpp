#include "jobdata/open_job/query_values.h"

#include <QDateTime>

namespace {
// Julian day number of 0001-01-01 in the proleptic Gregorian calendar, which the table
// files count their dates from (as day 1).
constexpr qint64 kJulianDayOfYearOne = 1721426;
constexpr qint64 kMsPerDay = 86400000;
}  // namespace

QDate tableDateToQDate(std::int64_t days) {
    if (days <= 0)
        return {};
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
            return QTime::fromMSecsSinceStartOfDay(static_cast<int>(value.integer % kMsPerDay));
        case K::Timestamp: {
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
    return value.kind == paradox::ValueKind::Text || value.kind == paradox::ValueKind::Bytes
               ? QVariant(QByteArray::fromStdString(value.bytes))
               : toVariant(value);
}

JobRow currentRow(const localsql::Query& query) {
    JobRow row;
    for (std::size_t i = 0; i < query.columnCount(); ++i) {
        const localsql::ResultColumn& column = query.columns()[i];
        const QString name = QString::fromStdString(column.name);
        if (!isMemoColumn(column) || query.isNull(i)) {
            row.append(name, toVariant(query.value(i)));
            continue;
        }
        localsql::Query::SharedBytes shared = query.sharedBytes(i);
        if (shared.owner) {
            row.appendShared(name,
                             QByteArrayView(shared.bytes.data(), qsizetype(shared.bytes.size())),
                             shared.owner);
            continue;
        }
        row.append(name, memoValue(query.value(i)));
    }
    return row;
}
