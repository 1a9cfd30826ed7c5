#pragma once
// The open job as one value: where its tables are, its job row, number, code and name, the
// strip layout, PaperLength and the length unit, and its measurement table decoded once
// with an index by strip and field. The viewer builds it when the job dialog confirms a
// job, ostrel-cli from an installation folder and a job number; the figures of every view
// are functions of it. Nothing here reads or writes the program state.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jobdata/open_job/job_row.h"
#include "jobdata/open_job/measurement_row.h"
#include "settings/job_layout.h"

namespace localsql {
class Connection;
class KeptTable;
}  // namespace localsql

// The layout of the row's memos and columns: FieldCount, EqualStripe and StripeNr (Log "-1":
// every strip its own Stripenr, else Log is strip 1's), SysField, StripeColor (up to the
// first -1) and FullField; memo lines past a strip's 64 entries are dropped.
JobLayout jobLayoutFromRow(const JobRow& row);

// The columns of the measurement table the views read.
enum class MeasurementColumn { Sheet, Rif, Meas, Prealarm, Alarm, Mk, FeldNr, Count };

// A job's measurement table decoded once (the table engine's kept table: the same decoded
// columns its SQL queries read), with the index by strip and field (MK, FeldNr) that keeps
// the stored order inside each group. Values read as the views read them: whole numbers
// as they stand (clamped to 32 bits), fractions rounded half to even, null 0.
class MeasurementTable {
public:
    MeasurementTable(std::shared_ptr<const localsql::KeptTable> kept, std::string name);

    const std::string& name() const { return m_name; }
    std::size_t rowCount() const { return m_rowCount; }
    bool hasColumn(MeasurementColumn c) const { return m_columns[std::size_t(c)] >= 0; }
    // Raises ostrel::Error "Field 'prealarm' not found in table ..." when the column is missing.
    void requireColumn(MeasurementColumn c) const;
    // The row at a stored position; a column the table lacks reads 0.
    MeasurementRow row(std::size_t position) const;
    // The rows at the stored positions into out (positions.size() entries), a column at a
    // time.
    void gather(const std::vector<std::uint32_t>& positions, MeasurementRow* out) const;
    // Rows [first, first + count) in stored order into out (count entries).
    void read(std::size_t first, std::size_t count, MeasurementRow* out) const;
    // Stored positions of the rows of MK = mk and FeldNr = feldNr, in stored order.
    std::vector<std::uint32_t> rowsOf(std::int32_t mk, std::int32_t feldNr) const;
    // The rows of each group (MK, FeldNr), in stored order, as rowsOf and gather give them.
    // Where the groups hold a good part of the table, one pass over it in stored order
    // instead of a gather per group: the rows of one field lie a scan apart, so each group's
    // gather would read every cache line of the table again.
    using GroupKey = std::pair<std::int32_t, std::int32_t>;
    std::vector<std::vector<MeasurementRow>> rowsOfGroups(
        const std::vector<GroupKey>& groups) const;
    // True when MK and FeldNr are whole-number columns: a row then belongs to the group of
    // the mk and feldNr it reads as, unless one of them is null (groupKeyIsNull), as
    // rowsOfGroups gathers them.
    bool groupsByValue() const;
    bool groupKeyIsNull(std::size_t position) const { return m_keyHasNull && keyNullAt(position); }
    // Min(BogenNr), Max(BogenNr) over the non-null values; 0 when there is none.
    double lowestSheet() const { return m_lowestSheet; }
    double highestSheet() const { return m_highestSheet; }
    // Bytes of the decoded values and the indexes built so far.
    std::size_t memoryBytes() const;

    const localsql::KeptTable* kept() const { return m_kept.get(); }

private:
    std::int32_t value(MeasurementColumn c, std::size_t position) const;
    bool keyNullAt(std::size_t position) const;

    std::shared_ptr<const localsql::KeptTable> m_kept;
    std::string m_name;
    std::size_t m_rowCount = 0;
    std::array<int, std::size_t(MeasurementColumn::Count)> m_columns{};
    std::array<bool, std::size_t(MeasurementColumn::Count)> m_real{};
    double m_lowestSheet = 0;
    double m_highestSheet = 0;
    bool m_keyHasNull = false;  // MK or FeldNr holds a null
};

// Rows gathered into groups a block of rows at a time, in the order they come; each group
// grows at most once a block. The rows of a field lie a scan apart, so the first block's
// share of a group is about its share of the table: the first block makes room for that
// share and a little more, later blocks for what they bring or twice the room, whichever is
// more.
class MeasurementGroups {
public:
    MeasurementGroups(std::size_t groups, std::size_t tableRows)
        : m_groups(groups), m_counts(groups), m_tableRows(tableRows) {}
    // The count rows of the block at stored position first; groupOf[i] is the group of rows[i]
    // plus one, 0 for none.
    void add(std::size_t first, const MeasurementRow* rows, const std::uint16_t* groupOf,
             std::size_t count);
    std::vector<std::vector<MeasurementRow>>& groups() { return m_groups; }

private:
    std::vector<std::vector<MeasurementRow>> m_groups;
    std::vector<std::size_t> m_counts;
    std::size_t m_tableRows;
};

// What the opening of a view found: the checks the Parts make each time a view opens.
enum class JobCheck {
    NoJob,          // no job open: nothing loaded, no message
    JobRowMissing,  // the job row is not in the job table (" LAVORO NON PRESENTE!", message 17)
    OldVersion,     // the measurement table has no column rif ("ERROR VERSION DB!!")
    Ready,          // measurements holds the table of the job row's code
};

struct OpenJob {
    QString folder;      // the installation or working-copy folder (JobDataPath), with separator
    QString dataFolder;  // folder + "Data/", the job table
    QString measFolder;  // folder + "Meas/", the measurement tables
    JobRow row;          // the job row (read again by every view's opening)
    std::int32_t number = 0;  // Nr
    QString code;             // Code: the measurement table's name
    QString name;             // Job
    JobLayout layout;
    std::int32_t paperLength = 0;  // tenths of a millimetre per sheet
    std::uint8_t unitLength = 0;   // 0 metres, otherwise feet
    // The decoded measurement table; null until a view's opening (or the building) read it.
    std::shared_ptr<const MeasurementTable> measurements;
    // The result of the last opening of a view (openJobForView).
    JobCheck check = JobCheck::NoJob;

    bool isOpen() const { return !folder.isEmpty(); }
};

// The open job of a job row in folder (the installation or working-copy folder): number,
// code, name, layout and paper length from the row, the length unit as given, and the
// measurement table decoded when it can be (a missing or damaged table is left for the
// views to report when they open). Reuses the decoded table while its file is unchanged.
OpenJob buildOpenJob(const QString& folder, const JobRow& row, std::uint8_t unitLength);

// An installation's folders as an open job names them: the folder, its Data folder and its
// Meas folder (found without regard to case), each with a separator.
struct InstallationFolders {
    QString folder, dataFolder, measFolder;
};
InstallationFolders installationFolders(const QString& folder);

// The open job of a job row just read from the job table, with its measurement table at
// tablePath decoded here (the columns of a measurement row only) and not kept, and the checks of a
// view's opening made on that row and that table (no column rif: OldVersion, else Ready). For
// reading every table of an installation once (the job overview), from any thread. Raises
// ostrel::Error for a missing or damaged table, naming the file.
OpenJob readOpenJob(const InstallationFolders& folders, const JobRow& row, const QString& tablePath,
                    const std::vector<std::string>& passwords, std::uint8_t unitLength);

// What every view's opening checks, on connections pointed at the job's Data and Meas
// folders: the job row read again (its code names the measurement table), the measurement
// table's column rif, and the measurement table decoded (kept while its file is unchanged).
// Sets and returns job.check. Errors of the table engine (a missing or damaged table) are
// raised as ostrel::Error. The strip view reads the job row only (measurements false).
JobCheck openJobForView(OpenJob& job, localsql::Connection& dbJob, localsql::Connection& dbMeas,
                        bool measurements = true);
