#pragma once
// Reading the strip view's data of the open job: the four strip memos of the job row, and
// the strip colours the view keeps for the whole run. The colour table is a plain value
// type, so the figures code includes this header without linking this library.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "jobdata/job_row.h"

namespace localsql {
class Connection;
}

// The colours of the strip view: 4 strips x 64 fields of Windows colour values (red in the
// low byte), strip first; -1 = no colour. All 0 (black) until the first load. Reading or
// writing outside strips 1..4 and fields 1..64 is ignored (reads -1).
struct StripColorTable {
    static constexpr int kStrips = 4;
    static constexpr int kFields = 64;
    std::array<std::int32_t, kStrips * kFields> values{};

    static bool inRange(int strip, int field) {
        return strip >= 1 && strip <= kStrips && field >= 1 && field <= kFields;
    }
    std::int32_t at(int strip, int field) const {
        return inRange(strip, field) ? values[std::size_t((strip - 1) * kFields + field - 1)] : -1;
    }
    void set(int strip, int field, std::int32_t colour) {
        if (inRange(strip, field)) {
            values[std::size_t((strip - 1) * kFields + field - 1)] = colour;
        }
    }
};

// The program's strip colours: refilled by every strip window that finds its job row, kept
// when the row is missing. resetProgramState() puts them back to all black.
StripColorTable& StripColors();

// The lines of the four strip memos (stripecolor1..4) of one job row.
using StripMemos = std::array<QStringList, 4>;
StripMemos stripMemos(const JobRow& row);

struct StripRows {
    enum Status {
        NoJob,          // JobDataPath empty: nothing read, no message
        JobRowMissing,  // no row of the job number in the job table
        Loaded,
    };
    Status status = NoJob;
    StripMemos memos;
};

// The query of the strip view on a job table connection.
QString stripJobQuery(std::int32_t jobNr);

// Runs stripJobQuery(jobNr) on dbJob; row (when given) receives the whole job row. Errors of
// the table engine are raised as ostrel::Error.
StripRows readStripRows(localsql::Connection& dbJob, std::int32_t jobNr, JobRow* row = nullptr);

// The strip window's reading of the open job (viewerState()): nothing when no job is open;
// otherwise re-points datMod's connections at the job's working copy and reads its row.
StripRows LoadStripRows();
