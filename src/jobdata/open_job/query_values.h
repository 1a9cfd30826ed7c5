#pragma once
// Values of a query result as Qt values: dates as QDate, times as QTime, timestamps as
// QDateTime, text as QString, blobs as QByteArray, numbers as qint64 or double.

#include <QVariant>

#include "jobdata/open_job/job_row.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"

// A table date (day 1 = 0001-01-01) as a QDate; an invalid QDate for day 0 or below.
QDate tableDateToQDate(std::int64_t days);

QVariant toVariant(const paradox::Value& value);

// True for a table column of a memo field type: its values go into a job row as bytes.
bool isMemoColumn(const localsql::ResultColumn& column);

// A memo column's value held in memory, as a job row holds it: text and bytes as their
// bytes, anything else as toVariant gives it.
QVariant memoValue(const paradox::Value& value);

// The current row of query with the result's column names. Memo columns hold their bytes
// (job_row.h); those in a decoded table are viewed, not copied, the table kept by the row.
JobRow currentRow(const localsql::Query& query);
