#include "jobdata/measurement_rows.h"

#include <cmath>
#include <limits>
#include <string>

#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/query_values.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "settings/viewer_state.h"

namespace {

// Columns of the measurement table the views read, as positions in a query's result.
struct RowColumns {
    int sheet = -1, rif = -1, meas = -1, prealarm = -1, alarm = -1, mk = -1, feldNr = -1;
};

int requiredColumn(const localsql::Query& query, const char* name, const std::string& table) {
    const int c = query.columnIndex(name);
    if (c < 0) {
        throw ostrel::Error("Field '" + std::string(name) + "' not found in table \"" + table +
                            "\"");
    }
    return c;
}

// A column's value as the views read it: whole numbers as they stand (clamped to 32 bits),
// fractions rounded to the nearest, halves to even; null 0.
std::int32_t integerValue(const localsql::Query& query, int column) {
    const localsql::ResultColumn& c = query.columns()[std::size_t(column)];
    if (c.hasFieldType && paradox::valueKindOf(c.fieldType) == paradox::ValueKind::Real) {
        const paradox::Value v = query.value(std::size_t(column));
        const double d = v.kind == paradox::ValueKind::Real ? v.real : double(v.integer);
        if (!std::isfinite(d)) {
            return 0;
        }
        const double r = std::nearbyint(d);
        if (r <= -2147483648.0) {
            return std::numeric_limits<std::int32_t>::min();
        }
        return r >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max() : std::int32_t(r);
    }
    const std::int64_t n = query.integer(std::size_t(column));
    if (n < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return n > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : std::int32_t(n);
}

double realValue(const localsql::Query& query, int column) {
    const paradox::Value v = query.value(std::size_t(column));
    switch (v.kind) {
        case paradox::ValueKind::Real:
            return v.real;
        case paradox::ValueKind::Null:
        case paradox::ValueKind::Text:
        case paradox::ValueKind::Bytes:
            return 0;
        default:
            return double(v.integer);
    }
}

// Every row of query in the order the table engine returns it. A column the rows need is
// looked up at the first row, so a table without it fails only when it has rows to read.
enum class Needs { Trend, Solid, Alarm };
std::vector<MeasurementRow> readRows(localsql::Query& query, Needs needs,
                                     const std::string& table) {
    std::vector<MeasurementRow> rows;
    RowColumns c;
    bool first = true;
    while (query.next()) {
        if (first) {
            first = false;
            c.rif = requiredColumn(query, "rif", table);
            c.meas = requiredColumn(query, "meas", table);
            if (needs != Needs::Solid) {
                c.sheet = requiredColumn(query, "BogenNr", table);
                c.alarm = requiredColumn(query, "alarm", table);
            }
            if (needs == Needs::Trend) {
                c.prealarm = requiredColumn(query, "prealarm", table);
            }
            if (needs == Needs::Alarm) {
                c.mk = requiredColumn(query, "MK", table);
                c.feldNr = requiredColumn(query, "FeldNr", table);
            }
        }
        MeasurementRow row;
        row.rif = integerValue(query, c.rif);
        row.meas = integerValue(query, c.meas);
        if (c.sheet >= 0) {
            row.sheet = integerValue(query, c.sheet);
            row.alarm = integerValue(query, c.alarm);
        }
        if (c.prealarm >= 0) {
            row.prealarm = integerValue(query, c.prealarm);
        }
        if (c.mk >= 0) {
            row.mk = integerValue(query, c.mk);
            row.feldNr = integerValue(query, c.feldNr);
        }
        rows.push_back(row);
    }
    return rows;
}

// The open job's row ("SELECT * FROM Job WHERE Nr=<JobNr>"); false when there is none.
bool readJobCode(localsql::Connection& dbJob, std::string& code) {
    localsql::Query job(dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(viewerState().JobNr));
    if (!job.next()) {
        return false;
    }
    code = rowText(currentRow(job), QStringLiteral("Code")).toStdString();
    return true;
}

// The measurement table as a query text: the code stays one quoted name whatever it holds.
std::string fromTable(const std::string& code) {
    return " from '" + localsql::quotedName(code) + "'";
}

bool hasRif(localsql::Connection& dbMeas, const std::string& code) {
    localsql::Query all(dbMeas, "select *" + fromTable(code));
    return all.columnIndex("rif") >= 0;
}

TdatMod& dataModule() {
    return datMod ? *datMod : *CreateDataModule();
}

}  // namespace

TrendRows ReadTrendRows(localsql::Connection& dbJob, localsql::Connection& dbMeas, int strip,
                        int field) {
    TrendRows out;
    std::string code;
    if (!readJobCode(dbJob, code)) {
        out.result = 3;
        return out;
    }
    out.jobCode = QString::fromStdString(code);
    const ViewerState& st = viewerState();
    out.solidNo = st.FullField(field, strip);
    out.dotAreaMode = out.solidNo != field;
    if (!hasRif(dbMeas, code)) {
        out.result = 4;
        return out;
    }
    const std::string select = "select *" + fromTable(code) + " where MK=";
    {
        localsql::Query tint(dbMeas, select + std::to_string(std::int64_t(strip) - 1) +
                                         " and feldNr=" + std::to_string(std::int64_t(field) - 1));
        out.rows = readRows(tint, Needs::Trend, code);
    }
    if (out.dotAreaMode) {
        localsql::Query solid(dbMeas,
                              select + std::to_string(std::int64_t(strip) - 1) +
                                  " and feldNr=" + std::to_string(std::int64_t(out.solidNo) - 1));
        out.solidRows = readRows(solid, Needs::Solid, code);
    }
    out.result = out.rows.empty() ? 1 : 0;
    return out;
}

TrendRows LoadTrendRows(int strip, int field) {
    TrendRows out;
    if (strip == 0 || field == 0) {
        out.result = 1;
        return out;
    }
    if (viewerState().JobDataPath.isEmpty()) {
        out.result = 2;
        return out;
    }
    TdatMod& dm = dataModule();
    dm.DataModuleCreate();
    return ReadTrendRows(dm.dbJob, dm.dbMeas, strip, field);
}

AlarmRows ReadAlarmRows(localsql::Connection& dbJob, localsql::Connection& dbMeas) {
    AlarmRows out;
    std::string code;
    if (!readJobCode(dbJob, code)) {
        out.status = AlarmRows::JobRowMissing;
        return out;
    }
    out.jobCode = QString::fromStdString(code);
    if (!hasRif(dbMeas, code)) {
        out.status = AlarmRows::OldVersion;
        return out;
    }
    {
        localsql::Query range(dbMeas, "select Min(BogenNr),Max(BogenNr)" + fromTable(code));
        if (range.next() && range.columnCount() >= 2) {
            out.lowestSheet = realValue(range, 0);
            out.highestSheet = realValue(range, 1);
        }
    }
    localsql::Query rows(dbMeas, "select *" + fromTable(code) + " where rif>0");
    out.rows = readRows(rows, Needs::Alarm, code);
    out.status = AlarmRows::Loaded;
    return out;
}

AlarmRows LoadAlarmRows() {
    if (viewerState().JobDataPath.isEmpty()) {
        return {};
    }
    TdatMod& dm = dataModule();
    dm.DataModuleCreate();
    return ReadAlarmRows(dm.dbJob, dm.dbMeas);
}
