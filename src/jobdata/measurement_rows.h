#pragma once
// Reading a job's measurement rows for the trend and alarm views: the queries of the views
// on the data module's connections, returning plain rows for the figures code. The row
// type itself needs nothing but the standard library, so the figures code includes it
// without linking this library.

#include <QString>

#include <cstdint>
#include <vector>

namespace localsql {
class Connection;
}

// One row of a job's measurement table; values in hundredths, as stored.
struct MeasurementRow {
    std::int32_t sheet = 0;  // BogenNr
    std::int32_t rif = 0;
    std::int32_t meas = 0;
    std::int32_t prealarm = 0;
    std::int32_t alarm = 0;
    std::int32_t mk = 0;      // strip - 1
    std::int32_t feldNr = 0;  // field - 1
};

// The trend's reading of the open job (viewerState(), datMod): the checks of LoadTrend and
// the two queries of FillTrend. result as LoadTrend: 0 loaded, 1 strip or field 0 or no row
// of the field, 2 no job open, 3 job row missing, 4 measurement table without rif. Errors
// of the table engine (a missing table or column) are raised as ostrel::Error.
struct TrendRows {
    int result = 0;
    QString jobCode;
    bool dotAreaMode = false;               // FullField(field, strip) != field
    std::int32_t solidNo = 0;               // FullField(field, strip)
    std::vector<MeasurementRow> rows;       // the field's rows, stored order
    std::vector<MeasurementRow> solidRows;  // the solid's rows (dot area mode), stored order
};
TrendRows LoadTrendRows(int strip, int field);
// The reading of LoadTrendRows from the job row on (results 0, 1, 3, 4), on connections
// already pointed at the open job's Data and Meas folders; ostrel-cli reads an
// installation where it lies this way.
TrendRows ReadTrendRows(localsql::Connection& dbJob, localsql::Connection& dbMeas, int strip,
                        int field);

// The alarm view's reading of the open job. Errors of the table engine are raised.
struct AlarmRows {
    enum Status {
        NoJob,          // JobDataPath empty: nothing loaded, no message
        JobRowMissing,  // " LAVORO NON PRESENTE!"
        OldVersion,     // no column rif: "ERROR VERSION DB!!"
        Loaded,
    };
    Status status = NoJob;
    QString jobCode;
    double lowestSheet = 0;  // Min(BogenNr), Max(BogenNr); 0 for an empty table
    double highestSheet = 0;
    std::vector<MeasurementRow> rows;  // rows with rif > 0, stored order
};
AlarmRows LoadAlarmRows();
// The reading of LoadAlarmRows from the job row on, on connections already pointed.
AlarmRows ReadAlarmRows(localsql::Connection& dbJob, localsql::Connection& dbMeas);
