#pragma once
// The summary store of an installation: one row per job and one per job and field with the
// job overview's figures, kept in a SQLite file of the user's cache folder so that opening
// the overview again computes only the jobs whose measurement table is new or changed. The
// installation is read where it lies and never written. The store is ours: deleting it
// costs a rebuild, and a store of another version or a damaged one is rebuilt.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "figures/job_overview.h"

namespace overview {

// The columns of the job overview as ostrel-cli overview names them, in order; the viewer's
// exported list carries the same header.
inline constexpr std::array<const char*, 15> kOverviewColumns = {"nr",
                                                                 "job",
                                                                 "code",
                                                                 "customer",
                                                                 "start",
                                                                 "sheets",
                                                                 "length",
                                                                 "rows",
                                                                 "out_of_alarm_share",
                                                                 "solid_out_of_alarm_share",
                                                                 "halftone_out_of_alarm_share",
                                                                 "worst_field",
                                                                 "min_solid_cpk",
                                                                 "density_verdict",
                                                                 "dotarea_verdict"};

class SqliteFile;

// One job of the list: the job table's columns the list shows and, where its measurement
// table could be read, its figures; otherwise reason says why there are none.
struct OverviewRow {
    std::int32_t nr = 0;
    QString job;
    QString code;
    QString customer;  // empty where the job table has no Customer column
    QString start;     // "yyyy-MM-dd HH:mm:ss", or the date alone, or empty
    std::int32_t paperLength = 0;
    QString reason;  // empty: the figures below hold
    std::int32_t sheets = 0;
    std::int64_t rows = 0;
    OutOfAlarmCount all;
    OutOfAlarmCount solids;
    OutOfAlarmCount halftones;
    std::optional<AlarmField> worstField;
    std::optional<double> minSolidCpk;
    ScanVerdict densityVerdict = ScanVerdict::Unknown;
    ScanVerdict dotAreaVerdict = ScanVerdict::Unknown;

    bool hasFigures() const { return reason.isEmpty(); }
    // LengthAtSheet(sheets) in metres (unitLength 0) or feet.
    double length(std::uint8_t unitLength) const;
};

// "1/7" for strip 1, field 7; empty for none.
QString fieldText(const std::optional<AlarmField>& field);
// "pass", "fail" or "?".
QString verdictText(ScanVerdict verdict);

struct UpdateResult {
    int jobs = 0;      // jobs in the job table
    int computed = 0;  // jobs whose figures were computed in this update
    bool cancelled = false;
};

// Asked before each job is computed and after the last: done of total jobs; false cancels
// (the jobs computed so far stay in the store).
using UpdateProgress = std::function<bool(int done, int total)>;

class OverviewStore {
public:
    // The store file of an installation folder in the cache folder: named after the folder
    // and a hash of its canonical path.
    static QString storePath(const QString& installationFolder);
    // Deletes the store of an installation (an installation left the list).
    static void remove(const QString& installationFolder);

    // Opens or creates the store of the installation at storeFile (storePath by default).
    // Raises ostrel::Error when the installation has no Data folder or the store cannot be
    // written.
    explicit OverviewStore(const QString& installationFolder, QString storeFile = QString());
    ~OverviewStore();
    OverviewStore(const OverviewStore&) = delete;
    OverviewStore& operator=(const OverviewStore&) = delete;

    const QString& file() const { return m_file; }

    // Brings the store up to the installation: jobs gone from the job table are dropped,
    // jobs whose Nr, Code, measurement table size or modification time changed (or that
    // are new) are computed, the others kept.
    UpdateResult update(const UpdateProgress& progress = {});
    // How many field rows a first build (a store without jobs) keeps in memory before it
    // writes them: the jobs it keeps are written straight into a new store file, those
    // after them one at a time through SQLite. 0: every job one at a time.
    void setFirstBuildBatch(std::size_t fieldRows) { m_firstBuildBatch = fieldRows; }

    // Every job of the store, newest first (start, then Nr, descending).
    std::vector<OverviewRow> rows() const;
    // The fields of a job, strip and field order.
    std::vector<FieldOverview> fields(std::int32_t nr) const;

private:
    void open();
    void create();

    QString m_folder;  // installation folder with separator
    QString m_file;
    std::unique_ptr<SqliteFile> m_db;
    std::size_t m_firstBuildBatch = std::size_t(1) << 20;
};

}  // namespace overview
