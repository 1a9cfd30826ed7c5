/*
 * Reads measurement rows of the open job for the trend and alarm views. The job's code is taken
 * from the Job table on one connection and names the measurement table queried on the other.
 * readRows turns the result into MeasurementRow values, finding columns by name and converting
 * them through IntegerColumn. The Load functions check the viewer state and prepare the data
 * module before calling the Read functions. A missing job row or a table without rif is reported
 * in the result, while a needed column that is missing throws ostrel::Error.
 */
#include "jobdata/measurement_rows.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/query_values.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "settings/viewer_state.h"

namespace {

// The error names the table, so the message points to the file whose layout differs.
int requiredColumn(const localsql::Query& query, const char* name, const std::string& table) {
    const int c = query.columnIndex(name);
    if (c < 0) {
        throw ostrel::Error("Field '" + std::string(name) + "' not found in table \"" + table +
                            "\"");
    }
    return c;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t clamped(std::int64_t n) {
    if (n < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return n > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : std::int32_t(n);
}

// A column of the measurement table as the views read it: whole numbers as they stand
// (clamped to 32 bits), fractions rounded to the nearest, halves to even; null 0.
struct IntegerColumn {
    std::size_t index = 0;
    bool real = false;

    // Resolves the column once per query; its field kind decides whether reads take the integer
    // path or the rounding path.
    IntegerColumn(const localsql::Query& query, const char* name, const std::string& table)
        : index(std::size_t(requiredColumn(query, name, table))) {
        const localsql::ResultColumn& c = query.columns()[index];
        real = c.hasFieldType && paradox::valueKindOf(c.fieldType) == paradox::ValueKind::Real;
    }

    std::int32_t read(const localsql::Query& query) const {
        if (!real) {
            return clamped(query.integer(index));
        }
        const paradox::Value v = query.value(index);
        const double d = v.kind == paradox::ValueKind::Real ? v.real : double(v.integer);
        // NaN and infinities read as 0.
        if (!std::isfinite(d)) {
            return 0;
        }
        // nearbyint follows the current rounding mode, to-nearest-even by default: 2.5 gives 2,
        // 3.5 gives 4.
        const double r = std::nearbyint(d);
        return r <= -2147483648.0  ? std::numeric_limits<std::int32_t>::min()
               : r >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max()
                                   : std::int32_t(r);
    }
};

// Reads Min/Max results as doubles; null, text and bytes give 0.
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
    if (!query.next()) {
        return rows;
    }
    const IntegerColumn rif(query, "rif", table);
    const IntegerColumn meas(query, "meas", table);
    // Columns a mode does not need stay empty and read as 0. Solid reads only rif and meas. Trend
    // adds BogenNr, alarm and prealarm. Alarm adds BogenNr, alarm, MK and FeldNr.
    std::optional<IntegerColumn> sheet, prealarm, alarm, mk, feldNr;
    if (needs != Needs::Solid) {
        sheet.emplace(query, "BogenNr", table);
        alarm.emplace(query, "alarm", table);
    }
    if (needs == Needs::Trend) {
        prealarm.emplace(query, "prealarm", table);
    }
    if (needs == Needs::Alarm) {
        mk.emplace(query, "MK", table);
        feldNr.emplace(query, "FeldNr", table);
    }
    auto read = [&query](const std::optional<IntegerColumn>& column) {
        return column ? column->read(query) : 0;
    };
    do {
        MeasurementRow row;
        row.sheet = read(sheet);
        row.rif = rif.read(query);
        row.meas = meas.read(query);
        row.prealarm = read(prealarm);
        row.alarm = read(alarm);
        row.mk = read(mk);
        row.feldNr = read(feldNr);
        rows.push_back(row);
    } while (query.next());
    return rows;
}

// The open job's row ("SELECT * FROM Job WHERE Nr=<JobNr>"); false when there is none.
bool readJobCode(localsql::Connection& dbJob, std::string& code) {
    // No row means the viewer state's JobNr is not in this Job table.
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
    // Only the result's column names are consulted, not its rows.
    localsql::Query all(dbMeas, "select *" + fromTable(code));
    return all.columnIndex("rif") >= 0;
}

// Creates the data module on first use when none exists yet.
TdatMod& dataModule() {
    return datMod ? *datMod : *CreateDataModule();
}

}  // namespace

// Result codes: 3 means no job row, 4 means no rif column, 1 means the field has no rows, and 0
// means rows were read.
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
    // dotAreaMode is set when the field's solid is another field; the solid's rows are then read
    // as well.
    out.dotAreaMode = out.solidNo != field;
    if (!hasRif(dbMeas, code)) {
        out.result = 4;
        return out;
    }
    const std::string select = "select *" + fromTable(code) + " where MK=";
    {
        // Strip and field count from 1 while MK and feldNr count from 0: strip 2, field 5 queries
        // MK=1 and feldNr=4. Widening to 64 bits keeps the subtraction from overflowing.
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
    // Only the field's own rows decide the result; an empty solid still gives 0.
    out.result = out.rows.empty() ? 1 : 0;
    return out;
}

TrendRows LoadTrendRows(int strip, int field) {
    TrendRows out;
    // Strip or field 0 means nothing is chosen, and result 1 is returned without touching the data
    // module.
    if (strip == 0 || field == 0) {
        out.result = 1;
        return out;
    }
    if (viewerState().JobDataPath.isEmpty()) {
        out.result = 2;
        return out;
    }
    TdatMod& dm = dataModule();
    // The connections are prepared on every call, before reading.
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
        // An aggregate over an empty table gives one row of nulls, which realValue turns into 0
        // for both bounds.
        if (range.next() && range.columnCount() >= 2) {
            out.lowestSheet = realValue(range, 0);
            out.highestSheet = realValue(range, 1);
        }
    }
    // Only the columns the walk reads: the same rows in the same order, without fetching
    // every column of a million rows.
    localsql::Query rows(
        dbMeas, "select BogenNr,rif,meas,alarm,MK,FeldNr" + fromTable(code) + " where rif>0");
    // Only rows with rif above 0 are read, in the order the table engine returns them.
    out.rows = readRows(rows, Needs::Alarm, code);
    out.status = AlarmRows::Loaded;
    return out;
}

AlarmRows LoadAlarmRows() {
    // Without a loaded job, a default-constructed AlarmRows is returned without creating the data
    // module.
    if (viewerState().JobDataPath.isEmpty()) {
        return {};
    }
    TdatMod& dm = dataModule();
    dm.DataModuleCreate();
    return ReadAlarmRows(dm.dbJob, dm.dbMeas);
}
