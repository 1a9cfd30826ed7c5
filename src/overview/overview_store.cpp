#include "overview/overview_store.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTime>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "figures/length_at_sheet.h"
#include "jobdata/data_module.h"
#include "jobdata/open_job/query_values.h"
#include "overview/row_source.h"
#include "overview/sqlite_bulk.h"
#include "overview/sqlite_file.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/localsql/connection.h"

namespace overview {

namespace {

// Raised with each change of the tables or of how a figure is computed: an older store is
// rebuilt rather than read with another meaning.
constexpr std::int64_t kStoreVersion = 1;

constexpr const char* kSchema = R"(
CREATE TABLE job(
    nr INTEGER PRIMARY KEY, code TEXT NOT NULL, table_size INTEGER NOT NULL,
    table_mtime INTEGER NOT NULL, job TEXT, customer TEXT, start TEXT,
    paper_length INTEGER, reason TEXT, sheets INTEGER, rows INTEGER,
    judged INTEGER, out_of_alarm INTEGER, solid_judged INTEGER, solid_out_of_alarm INTEGER,
    halftone_judged INTEGER, halftone_out_of_alarm INTEGER, worst_strip INTEGER,
    worst_field INTEGER, min_solid_cpk REAL, density_verdict INTEGER, dotarea_verdict INTEGER);
CREATE TABLE job_field(
    job_nr INTEGER NOT NULL, strip INTEGER NOT NULL, field INTEGER NOT NULL,
    solid INTEGER NOT NULL, rows INTEGER NOT NULL, judged INTEGER NOT NULL,
    out_of_alarm INTEGER NOT NULL, cpk REAL, PRIMARY KEY(job_nr, strip, field)) WITHOUT ROWID;
)";

// What decides whether a job's figures still hold.
struct TableKey {
    QString code;
    std::int64_t size = -1;  // -1: no table file
    std::int64_t mtimeNs = 0;
    bool operator==(const TableKey&) const = default;
};

// The key of the measurement table of code in the measurement folder; path receives the
// table's file.
TableKey tableKey(const files::NoCaseFolder& measFolder, const QString& code, QString* path) {
    TableKey key;
    key.code = code;
    if (code.isEmpty()) {
        return key;
    }
    *path = measFolder.resolve(code + QStringLiteral(".DB"));
    struct stat st {};
    if (::stat(files::systemName(*path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        key.size = st.st_size;
        key.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return key;
}

// "yyyy-MM-dd", and " HH:mm:ss" after it, written directly: the store compares every job's
// start on every opening, and Qt's format strings cost more than the rest of the row.
QString dateText(const QDate& d) {
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}
QString timeText(const QTime& t) {
    return QString::asprintf(" %02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

QString startText(const JobRow& row) {
    const QVariant date = row.value(QStringLiteral("StartDate"));
    const QVariant time = row.value(QStringLiteral("StartTime"));
    QString text;
    if (date.metaType().id() == QMetaType::QDate && date.toDate().isValid()) {
        text = dateText(date.toDate());
        if (time.metaType().id() == QMetaType::QTime && time.toTime().isValid()) {
            text += timeText(time.toTime());
        }
    } else if (date.metaType().id() == QMetaType::QDateTime && date.toDateTime().isValid()) {
        const QDateTime at = date.toDateTime();
        text = dateText(at.date()) + timeText(at.time());
    }
    return text;
}

// The job table's own columns the store keeps beside the figures.
struct JobNames {
    QString job, customer, start;
    std::int64_t paperLength = 0;
    bool operator==(const JobNames&) const = default;
};

JobNames namesOf(const JobRow& row) {
    return {rowText(row, QStringLiteral("Job")), rowText(row, QStringLiteral("Customer")),
            startText(row), rowInteger(row, QStringLiteral("PaperLength"))};
}

int verdictCode(ScanVerdict v) {
    return int(v);
}

ScanVerdict verdictOfCode(std::int64_t code) {
    return code == 1 ? ScanVerdict::Passed : code == 2 ? ScanVerdict::Failed : ScanVerdict::Unknown;
}

QString reasonOf(JobOverviewStatus status) {
    switch (status) {
        case JobOverviewStatus::NoJob:
            return QStringLiteral("no job");
        case JobOverviewStatus::JobRowMissing:
            return QStringLiteral(" LAVORO NON PRESENTE!");
        case JobOverviewStatus::OldVersion:
            return QStringLiteral("ERROR VERSION DB!!");
        case JobOverviewStatus::Computed:
            break;
    }
    return QString();
}

std::string canonicalFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical)
        .toStdString();
}

struct Job {
    JobRow row;
    std::int32_t nr = 0;
    TableKey key;
    QString table;  // the measurement table's file
};

// A job's figures, or the reason why there are none.
struct ComputedJob {
    JobOverview figures;
    QString reason;
};

ComputedJob computeJob(const InstallationFolders& folders, const Job& job,
                       const std::vector<std::string>& passwords) {
    ComputedJob out;
    if (job.key.size < 0) {
        out.reason =
            QStringLiteral("measurement table ") + job.key.code + QStringLiteral(".DB not found");
        return out;
    }
    try {
        // The row just read from the job table stands for the view's reading it again.
        const OpenJob open = readOpenJob(folders, job.row, job.table, passwords, 0);
        out.figures = jobOverview(open);
        out.reason = reasonOf(out.figures.status);
    } catch (const std::bad_alloc&) {
        out.reason = QStringLiteral("not enough memory for the measurement table");
    } catch (const std::exception& e) {
        out.reason = QString::fromUtf8(e.what());
    }
    if (out.reason.isEmpty() && out.figures.status != JobOverviewStatus::Computed) {
        out.reason = QStringLiteral("no figures");
    }
    return out;
}

// The rows of job_field of one job.
constexpr int kFieldColumns = 8;
class FieldRows : public RowSource {
public:
    FieldRows(std::int32_t nr, const std::vector<FieldOverview>& fields)
        : m_nr(nr), m_fields(fields) {}
    std::size_t rowCount() const override { return m_fields.size(); }
    void value(std::size_t r, int c, ValueOut& out) const override {
        const FieldOverview& f = m_fields[r];
        switch (c) {
            case 0:
                out.integer(m_nr);
                return;
            case 1:
                out.integer(f.strip);
                return;
            case 2:
                out.integer(f.field);
                return;
            case 3:
                out.integer(f.solid ? 1 : 0);
                return;
            case 4:
                out.integer(std::int64_t(f.rows));
                return;
            case 5:
                out.integer(std::int64_t(f.count.judged));
                return;
            case 6:
                out.integer(std::int64_t(f.count.outOfAlarm));
                return;
            default:
                if (f.cpk) {
                    out.real(*f.cpk);
                } else {
                    out.null();
                }
                return;
        }
    }

private:
    std::int32_t m_nr;
    const std::vector<FieldOverview>& m_fields;
};

// The store's tables, made in an empty database file.
void createSchema(SqliteFile& db) {
    Transaction t(db);
    db.exec(kSchema);
    db.exec("PRAGMA user_version = " + std::to_string(kStoreVersion));
    t.commit();
}

constexpr const char* kInsertJob =
    "INSERT OR REPLACE INTO job VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The job's row of the table job bound to kInsertJob: its key, its names, and its figures
// or the reason why there are none.
void bindJob(Statement& insertJob, const Job& job, const ComputedJob& computed) {
    const JobOverview& figures = computed.figures;
    int c = 1;
    insertJob.bind(c++, std::int64_t(job.nr));
    insertJob.bind(c++, job.key.code);
    insertJob.bind(c++, job.key.size);
    insertJob.bind(c++, job.key.mtimeNs);
    const JobNames jobNames = namesOf(job.row);
    insertJob.bind(c++, jobNames.job);
    insertJob.bind(c++, jobNames.customer);
    insertJob.bind(c++, jobNames.start);
    insertJob.bind(c++, jobNames.paperLength);
    if (!computed.reason.isEmpty()) {
        insertJob.bind(c, computed.reason);
        return;  // the figures stay null
    }
    insertJob.bindNull(c++);
    insertJob.bind(c++, std::int64_t(figures.sheets));
    insertJob.bind(c++, std::int64_t(figures.rows));
    for (const OutOfAlarmCount* n : {&figures.all, &figures.solids, &figures.halftones}) {
        insertJob.bind(c++, std::int64_t(n->judged));
        insertJob.bind(c++, std::int64_t(n->outOfAlarm));
    }
    if (figures.worstField) {
        insertJob.bind(c++, std::int64_t(figures.worstField->strip));
        insertJob.bind(c++, std::int64_t(figures.worstField->field));
    } else {
        c += 2;
    }
    insertJob.bind(c++, figures.minSolidCpk);
    insertJob.bind(c++, std::int64_t(verdictCode(figures.densityVerdict)));
    insertJob.bind(c++, std::int64_t(verdictCode(figures.dotAreaVerdict)));
}

// A first build's store, written beside the store file while the jobs are computed: the
// job rows through SQLite as they come, the job_field rows as records kept in memory, which
// replace() writes straight into the pages of their tree in key order (job_nr, strip,
// field), as SQLite would lay them out. It then takes the store file's place: another
// program reading the store meanwhile goes on reading the file it opened.
class NewStore {
public:
    explicit NewStore(const QString& storeFile)
        : m_file(storeFile + QStringLiteral(".XXXXXX.new")) {
        if (!m_file.open()) {
            throw ostrel::Error("cannot write " + m_file.fileTemplate().toStdString() + ": " +
                                m_file.errorString().toStdString());
        }
        m_file.close();
        m_db = std::make_unique<SqliteFile>(m_file.fileName(), true);
        // A file nobody reads before it is complete: no journal, no waiting for the disk.
        m_db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
        createSchema(*m_db);
        m_transaction = std::make_unique<Transaction>(*m_db);
        m_insertJob = std::make_unique<Statement>(*m_db, kInsertJob);
    }
    ~NewStore() {
        // The statement before the transaction it runs in, and both before the file.
        m_insertJob.reset();
        m_transaction.reset();
    }
    NewStore(const NewStore&) = delete;
    NewStore& operator=(const NewStore&) = delete;

    // A job whose number is in the store no other time.
    void add(const Job& job, const ComputedJob& computed) {
        bindJob(*m_insertJob, job, computed);
        m_insertJob->run();
        m_jobs.push_back({job.nr, m_ends.size(), 0});
        for (const FieldOverview& f : computed.figures.fields) {
            const bulk::Value values[kFieldColumns] = {
                bulk::Value::ofInteger(job.nr),
                bulk::Value::ofInteger(f.strip),
                bulk::Value::ofInteger(f.field),
                bulk::Value::ofInteger(f.solid ? 1 : 0),
                bulk::Value::ofInteger(std::int64_t(f.rows)),
                bulk::Value::ofInteger(std::int64_t(f.count.judged)),
                bulk::Value::ofInteger(std::int64_t(f.count.outOfAlarm)),
                f.cpk ? bulk::Value::ofReal(*f.cpk) : bulk::Value::null()};
            bulk::appendRecord(values, m_bytes);
            m_ends.push_back(m_bytes.size());
        }
        m_jobs.back().lastRecord = m_ends.size();
    }
    std::size_t fieldRows() const { return m_ends.size(); }

    // Ends the new store and puts it in place of storeFile, whose connection db is opened
    // again on it.
    void replace(const QString& storeFile, std::unique_ptr<SqliteFile>& db) {
        m_insertJob.reset();
        m_transaction->commit();
        m_transaction.reset();
        const std::uint32_t root = std::uint32_t(
            m_db->integer("SELECT rootpage FROM sqlite_master WHERE name = 'job_field'")
                .value_or(0));
        m_db.reset();
        if (root == 0) {
            throw ostrel::Error(m_file.fileName().toStdString() + ": no table job_field");
        }
        // The fields of a job come in strip and field order: the jobs in number order give
        // the records in key order.
        std::sort(m_jobs.begin(), m_jobs.end(),
                  [](const JobRecords& a, const JobRecords& b) { return a.nr < b.nr; });
        {
            bulk::PageFile file(files::systemNameString(m_file.fileName()));
            // A table without rowid is a tree of records keyed by its primary key (here its
            // first three columns), each record every column in the order declared.
            bulk::IndexTreeBuilder tree(file, root, m_ends.size());
            for (const JobRecords& job : m_jobs) {
                for (std::size_t r = job.firstRecord; r < job.lastRecord; ++r) {
                    const std::size_t begin = r == 0 ? 0 : m_ends[r - 1];
                    tree.add(
                        std::span<const std::uint8_t>(m_bytes.data() + begin, m_ends[r] - begin));
                }
            }
            tree.finish();
            file.finish();
        }
        db.reset();
        if (std::rename(files::systemName(m_file.fileName()).constData(),
                        files::systemName(storeFile).constData()) != 0) {
            const std::string reason = std::strerror(errno);
            db = std::make_unique<SqliteFile>(storeFile, false);
            throw ostrel::Error("cannot replace " + storeFile.toStdString() + ": " + reason);
        }
        m_file.setAutoRemove(false);
        db = std::make_unique<SqliteFile>(storeFile, false);
    }

private:
    struct JobRecords {
        std::int32_t nr;
        std::size_t firstRecord, lastRecord;
    };
    QTemporaryFile m_file;
    std::unique_ptr<SqliteFile> m_db;
    std::unique_ptr<Transaction> m_transaction;
    std::unique_ptr<Statement> m_insertJob;
    std::vector<JobRecords> m_jobs;
    std::vector<std::uint8_t> m_bytes;  // the records one after the other
    std::vector<std::size_t> m_ends;    // where each record ends
};

// The jobs' figures computed on as many threads as the machine has cores, taken in the
// order the jobs were added: each table is read and computed on its own, the store is
// written by the one thread that asks. Jobs are computed as soon as they are added, while
// the list of jobs is still being read.
class JobComputation {
public:
    JobComputation(const InstallationFolders& folders, const std::vector<std::string>& passwords)
        : m_folders(folders), m_passwords(passwords) {}
    ~JobComputation() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_more.notify_all();
        for (std::thread& t : m_threads) {
            t.join();
        }
    }
    JobComputation(const JobComputation&) = delete;
    JobComputation& operator=(const JobComputation&) = delete;

    // Queues a job, which must stay where it is until the computation ends.
    void add(const Job* job) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(job);
            m_done.emplace_back();
        }
        if (m_threads.empty()) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            for (unsigned t = 0; t < std::min(cores, 16u); ++t) {
                m_threads.emplace_back([this] { work(); });
            }
        }
        m_more.notify_one();
    }
    // The jobs added, and the i-th of them; once closed, these no longer change.
    std::size_t size() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs.size();
    }
    const Job& job(std::size_t i) const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return *m_jobs[i];
    }
    // No more jobs come: the threads end once the queued ones are computed.
    void close() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_more.notify_all();
    }

    // The figures of the i-th job added once computed; nullopt when they are not ready within
    // wait.
    std::optional<ComputedJob> take(std::size_t i, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_for(lock, wait, [&] { return m_done[i].has_value(); })) {
            return std::nullopt;
        }
        std::optional<ComputedJob> out = std::move(m_done[i]);
        m_done[i].reset();
        return out;
    }

private:
    void work() {
        for (;;) {
            std::size_t i = 0;
            const Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_more.wait(lock, [&] { return m_stop || m_closed || m_next < m_jobs.size(); });
                if (m_stop || m_next >= m_jobs.size()) {
                    return;
                }
                i = m_next++;
                job = m_jobs[i];
            }
            ComputedJob computed = computeJob(m_folders, *job, m_passwords);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_done[i] = std::move(computed);
            }
            m_ready.notify_all();
        }
    }

    const InstallationFolders m_folders;
    const std::vector<std::string> m_passwords;
    mutable std::mutex m_mutex;
    std::condition_variable m_more;   // a job was added, or the list closed
    std::condition_variable m_ready;  // a job was computed
    std::vector<const Job*> m_jobs;
    std::deque<std::optional<ComputedJob>> m_done;
    std::size_t m_next = 0;
    bool m_closed = false;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// An error in reading the job table, carried past the store's own error handling.
struct JobListFailed {
    std::exception_ptr error;
};

}  // namespace

double OverviewRow::length(std::uint8_t unitLength) const {
    return LengthAtSheet(sheets, paperLength, unitLength);
}

QString fieldText(const std::optional<AlarmField>& field) {
    if (!field) {
        return QString();
    }
    return QString::number(field->strip) + QLatin1Char('/') + QString::number(field->field);
}

QString verdictText(ScanVerdict verdict) {
    switch (verdict) {
        case ScanVerdict::Passed:
            return QStringLiteral("pass");
        case ScanVerdict::Failed:
            return QStringLiteral("fail");
        case ScanVerdict::Unknown:
            break;
    }
    return QStringLiteral("?");
}

QString OverviewStore::storePath(const QString& installationFolder) {
    const std::string canonical = canonicalFolder(installationFolder);
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QString name = QFileInfo(QString::fromStdString(canonical)).fileName();
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) {
            c = QLatin1Char('_');
        }
    }
    // The viewer's own cache folder, whichever program asks: ostrel-cli uses the same store.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/OstrelViewer");
    return cache + QStringLiteral("/overview/") + name + QLatin1Char('-') +
           QString::fromLatin1(hash) + QStringLiteral(".sqlite");
}

void OverviewStore::remove(const QString& installationFolder) {
    const QString path = storePath(installationFolder);
    for (const QString& p : {path, path + QStringLiteral("-journal")}) {
        QFile::remove(p);
    }
    // A new store file left behind by a first build that did not end.
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    for (const QString& name :
         folder.entryList({info.fileName() + QStringLiteral(".*.new")}, QDir::Files)) {
        folder.remove(name);
    }
}

OverviewStore::OverviewStore(const QString& installationFolder, QString storeFile)
    : m_folder(files::AddPathDelimiter(files::normalized(installationFolder))),
      m_file(storeFile.isEmpty() ? storePath(installationFolder) : std::move(storeFile)) {
    if (!files::isFolder(files::resolveNoCase(m_folder, QStringLiteral("Data")))) {
        throw ostrel::Error("no Data folder in the installation folder " +
                            installationFolder.toStdString());
    }
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    open();
}

OverviewStore::~OverviewStore() = default;

void OverviewStore::open() {
    if (QFileInfo::exists(m_file)) {
        try {
            m_db = std::make_unique<SqliteFile>(m_file, false);
            const auto version = m_db->integer("PRAGMA user_version");
            const auto tables = m_db->integer(
                "SELECT count(*) FROM sqlite_master WHERE name IN ('job','job_field')");
            if (version == kStoreVersion && tables == 2) {
                return;
            }
        } catch (const ostrel::Error&) {
            // Not a store we can read: made again below.
        }
    }
    create();
}

void OverviewStore::create() {
    m_db.reset();
    QFile::remove(m_file);
    QFile::remove(m_file + QStringLiteral("-journal"));
    m_db = std::make_unique<SqliteFile>(m_file, true);
    createSchema(*m_db);
}

UpdateResult OverviewStore::update(const UpdateProgress& progress) {
    const InstallationFolders folders = installationFolders(m_folder);
    localsql::Connection dbJob("overviewJob");
    PointConnection(dbJob, folders.dataFolder);
    const std::vector<std::string> passwords = localsql::registeredPasswords();

    for (int attempt = 0;; ++attempt) {
        try {
            UpdateResult result;
            // What the store holds; jobs gone or changed leave it at once, so that a
            // cancelled update shows no stale figures.
            struct StoredJob {
                TableKey key;
                JobNames names;
            };
            std::map<std::int32_t, StoredJob> stored;
            {
                Statement q(*m_db,
                            "SELECT nr, code, table_size, table_mtime, job, customer, start, "
                            "paper_length FROM job");
                while (q.step()) {
                    stored[std::int32_t(q.integer(0))] = {
                        {q.text(1), q.integer(2), q.integer(3)},
                        {q.text(4), q.text(5), q.text(6), q.integer(7)}};
                }
            }
            // The jobs as the job table lists them; the first of a number stands for it.
            // A job to compute goes to the computation as soon as its row is read.
            std::deque<Job> jobs;
            std::map<std::int32_t, const Job*> current;
            JobComputation computation(folders, passwords);
            {
                Transaction t(*m_db);
                Statement dropJob(*m_db, "DELETE FROM job WHERE nr = ?");
                Statement dropFields(*m_db, "DELETE FROM job_field WHERE job_nr = ?");
                auto drop = [&](std::int32_t nr) {
                    dropJob.bind(1, std::int64_t(nr));
                    dropJob.run();
                    dropFields.bind(1, std::int64_t(nr));
                    dropFields.run();
                };
                Statement names(*m_db,
                                "UPDATE job SET job = ?, customer = ?, start = ?, "
                                "paper_length = ? WHERE nr = ?");
                // What the job table raises is its own error, not the store's.
                auto fromJobTable = [](auto&& read) {
                    try {
                        return read();
                    } catch (const ostrel::Error&) {
                        throw JobListFailed{std::current_exception()};
                    } catch (const std::bad_alloc&) {
                        throw JobListFailed{std::current_exception()};
                    }
                };
                const files::NoCaseFolder measNames(folders.measFolder);
                std::optional<localsql::Query> q;
                fromJobTable([&] { q.emplace(dbJob, "SELECT * FROM Job"); });
                while (fromJobTable([&] { return q->next(); })) {
                    Job& job = jobs.emplace_back();
                    fromJobTable([&] {
                        job.row = currentRow(*q);
                        job.nr = rowInteger(job.row, QStringLiteral("Nr"));
                        job.key = tableKey(measNames, rowText(job.row, QStringLiteral("Code")),
                                           &job.table);
                    });
                    if (!current.emplace(job.nr, &job).second) {
                        continue;
                    }
                    const auto it = stored.find(job.nr);
                    if (it != stored.end() && it->second.key == job.key) {
                        // The job table's own columns are cheap: always as they stand now.
                        const JobNames now = namesOf(job.row);
                        if (!(now == it->second.names)) {
                            names.bind(1, now.job);
                            names.bind(2, now.customer);
                            names.bind(3, now.start);
                            names.bind(4, now.paperLength);
                            names.bind(5, std::int64_t(job.nr));
                            names.run();
                        }
                    } else {
                        if (it != stored.end()) {
                            drop(job.nr);
                        }
                        computation.add(&job);
                    }
                }
                for (const auto& [nr, was] : stored) {
                    if (current.find(nr) == current.end()) {
                        drop(nr);
                    }
                }
                t.commit();
            }
            computation.close();
            result.jobs = int(jobs.size());

            // A first build (a store without jobs) writes the jobs into a new store file as
            // they come, which takes the store's place at the end, or once it holds
            // m_firstBuildBatch field rows: SQLite's own inserts of the field rows take about
            // as long as computing them. Later jobs go in one at a time.
            bool firstBuild = m_firstBuildBatch > 0 && stored.empty() &&
                              !m_db->integer("SELECT 1 FROM job_field LIMIT 1");
            std::unique_ptr<NewStore> newStore;
            auto replaceStore = [&] {
                if (newStore) {
                    newStore->replace(m_file, m_db);
                }
                newStore.reset();
                firstBuild = false;
            };
            struct Inserts {
                explicit Inserts(SqliteFile& db)
                    : insertJob(db, kInsertJob),
                      fieldSource(db, kFieldColumns),
                      insertFields(db, "INSERT OR REPLACE INTO job_field SELECT " +
                                           fieldSource.columnList() + " FROM " +
                                           fieldSource.name()),
                      transaction(std::make_unique<Transaction>(db)) {}
                Statement insertJob;
                // A job's fields go in with one statement that reads them from memory.
                RowSourceTable fieldSource;
                Statement insertFields;
                std::unique_ptr<Transaction> transaction;
            };
            std::unique_ptr<Inserts> inserts;
            QElapsedTimer sinceCommit;
            sinceCommit.start();
            const int total = int(computation.size());
            for (int i = 0; i < total; ++i) {
                if (progress && !progress(i, total)) {
                    result.cancelled = true;
                    break;
                }
                // Asked again while a long job is computed, so that a cancel takes effect.
                std::optional<ComputedJob> computed;
                while (!(computed =
                             computation.take(std::size_t(i), std::chrono::milliseconds(100)))) {
                    if (progress && !progress(i, total)) {
                        break;
                    }
                }
                if (!computed) {
                    result.cancelled = true;
                    break;
                }
                const Job& job = computation.job(std::size_t(i));
                ++result.computed;
                if (firstBuild) {
                    if (!newStore) {
                        newStore = std::make_unique<NewStore>(m_file);
                    }
                    newStore->add(job, *computed);
                    if (newStore->fieldRows() >= m_firstBuildBatch) {
                        replaceStore();
                    }
                    continue;
                }
                if (!inserts) {
                    inserts = std::make_unique<Inserts>(*m_db);
                    sinceCommit.restart();
                }
                bindJob(inserts->insertJob, job, *computed);
                inserts->insertJob.run();
                const std::vector<FieldOverview>& fields = computed->figures.fields;
                if (!fields.empty()) {
                    inserts->fieldSource.run(inserts->insertFields, FieldRows(job.nr, fields));
                }
                // Committed now and then, so that a cancel or a crash keeps what was done.
                if (sinceCommit.elapsed() > 250) {
                    inserts->transaction->commit();
                    inserts->transaction = std::make_unique<Transaction>(*m_db);
                    sinceCommit.restart();
                }
            }
            if (firstBuild) {
                replaceStore();
            } else if (inserts) {
                inserts->transaction->commit();
            }
            if (progress && !result.cancelled) {
                progress(total, total);
            }
            return result;
        } catch (const JobListFailed& failed) {
            // The job table, not the store, failed: the store keeps what it holds.
            std::rethrow_exception(failed.error);
        } catch (const ostrel::Error&) {
            // The store itself failed (a damaged file): made again once, then the error stands.
            if (attempt > 0) {
                throw;
            }
            create();
        }
    }
}

std::vector<OverviewRow> OverviewStore::rows() const {
    std::vector<OverviewRow> out;
    Statement q(*m_db,
                "SELECT nr, job, code, customer, start, paper_length, reason, sheets, rows, "
                "judged, out_of_alarm, solid_judged, solid_out_of_alarm, halftone_judged, "
                "halftone_out_of_alarm, worst_strip, worst_field, min_solid_cpk, "
                "density_verdict, dotarea_verdict FROM job ORDER BY start DESC, nr DESC");
    while (q.step()) {
        OverviewRow r;
        r.nr = std::int32_t(q.integer(0));
        r.job = q.text(1);
        r.code = q.text(2);
        r.customer = q.text(3);
        r.start = q.text(4);
        r.paperLength = std::int32_t(q.integer(5));
        r.reason = q.text(6);
        r.sheets = std::int32_t(q.integer(7));
        r.rows = q.integer(8);
        int c = 9;
        for (OutOfAlarmCount* n : {&r.all, &r.solids, &r.halftones}) {
            n->judged = std::size_t(q.integer(c++));
            n->outOfAlarm = std::size_t(q.integer(c++));
        }
        if (!q.isNull(15)) {
            r.worstField = AlarmField{std::int32_t(q.integer(15)), std::int32_t(q.integer(16))};
        }
        r.minSolidCpk = q.optionalReal(17);
        r.densityVerdict = verdictOfCode(q.integer(18));
        r.dotAreaVerdict = verdictOfCode(q.integer(19));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<FieldOverview> OverviewStore::fields(std::int32_t nr) const {
    std::vector<FieldOverview> out;
    Statement q(*m_db,
                "SELECT strip, field, solid, rows, judged, out_of_alarm, cpk FROM job_field "
                "WHERE job_nr = ? ORDER BY strip, field");
    q.bind(1, std::int64_t(nr));
    while (q.step()) {
        FieldOverview f;
        f.strip = std::int32_t(q.integer(0));
        f.field = std::int32_t(q.integer(1));
        f.solid = q.integer(2) != 0;
        f.rows = std::size_t(q.integer(3));
        f.count.judged = std::size_t(q.integer(4));
        f.count.outOfAlarm = std::size_t(q.integer(5));
        f.cpk = q.optionalReal(6);
        out.push_back(f);
    }
    return out;
}

}  // namespace overview
