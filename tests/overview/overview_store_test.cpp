#include "overview/overview_store.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "overview/sqlite_file.h"
#include "platform/core/error.h"
#include "platform/paradox/table.h"
#include "support/small_demo.h"

using overview::OverviewRow;
using overview::OverviewStore;

namespace {

// The small demo installation and a store file beside it (not in the user's cache).
struct Installation {
    QTemporaryDir dir;
    QString folder;
    QString storeFile;
    std::vector<demo::DemoJob> jobs;

    Installation() {
        folder = dir.path() + "/inst/";
        storeFile = dir.path() + "/store.sqlite";
        jobs = writeSmallDemo(folder);
    }
    QString tablePath(const demo::DemoJob& job) const {
        return demo::measurementTablePath(folder, job);
    }
    const demo::DemoJob& withTable(int n) const {
        int seen = 0;
        for (const demo::DemoJob& job : jobs) {
            if (job.hasMeasurementTable && seen++ == n) {
                return job;
            }
        }
        throw std::runtime_error("not enough demo jobs with a table");
    }
};

const OverviewRow& rowOf(const std::vector<OverviewRow>& rows, std::int32_t nr) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [nr](const OverviewRow& r) { return r.nr == nr; });
    if (it == rows.end()) {
        throw std::runtime_error("job " + std::to_string(nr) + " not in the store");
    }
    return *it;
}

// Every row of the store's tables as text, each value with its type, in key order.
std::vector<std::string> storeContents(const QString& storeFile) {
    overview::SqliteFile db(storeFile, false);
    std::vector<std::string> out;
    const std::pair<const char*, int> tables[] = {{"SELECT * FROM job ORDER BY nr", 22},
                                                  {"SELECT * FROM job_field", 8}};
    for (const auto& [sql, columns] : tables) {
        overview::Statement q(db, sql);
        while (q.step()) {
            std::string row;
            for (int c = 0; c < columns; ++c) {
                row += q.type(c) + ":" + q.bytes(c) + "|";
            }
            out.push_back(row);
        }
    }
    return out;
}

std::string integrityOf(const QString& storeFile) {
    overview::SqliteFile db(storeFile, false);
    overview::Statement q(db, "PRAGMA integrity_check");
    return q.step() ? q.bytes(0) : std::string();
}

}  // namespace

// A table whose file changed (another modification time, other contents) is computed
// again; the unchanged ones are taken from the store as they are.
TEST(OverviewStore, ComputesOnlyNewOrChangedTables) {
    Installation inst;
    const int jobCount = int(inst.jobs.size());
    {
        OverviewStore store(inst.folder, inst.storeFile);
        const overview::UpdateResult first = store.update();
        EXPECT_EQ(first.jobs, jobCount);
        EXPECT_EQ(first.computed, jobCount);
        EXPECT_EQ(store.update().computed, 0);
    }
    // A second opening of the same store: still nothing to compute.
    OverviewStore store(inst.folder, inst.storeFile);
    EXPECT_EQ(store.update().computed, 0);

    const demo::DemoJob& a = inst.withTable(0);
    const demo::DemoJob& b = inst.withTable(1);
    const std::vector<OverviewRow> before = store.rows();
    ASSERT_NE(rowOf(before, a.nr).rows, rowOf(before, b.nr).rows);

    // Same bytes, new modification time: computed again, same figures.
    QFile touched(inst.tablePath(a));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                    QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(store.update().computed, 1);
    EXPECT_EQ(rowOf(store.rows(), a.nr).rows, rowOf(before, a.nr).rows);

    // Other contents: b's table now holds a's rows.
    ASSERT_TRUE(QFile::remove(inst.tablePath(b)));
    ASSERT_TRUE(QFile::copy(inst.tablePath(a), inst.tablePath(b)));
    EXPECT_EQ(store.update().computed, 1);
    const std::vector<OverviewRow> after = store.rows();
    EXPECT_EQ(rowOf(after, b.nr).rows, rowOf(before, a.nr).rows);
    EXPECT_EQ(rowOf(after, b.nr).all.outOfAlarm, rowOf(before, a.nr).all.outOfAlarm);
    EXPECT_EQ(store.fields(b.nr).size(), store.fields(a.nr).size());
}

// A damaged or missing measurement table gives its job a row with the reason and no
// figures; every other job keeps its figures.
TEST(OverviewStore, DamagedOrMissingTableGivesAReasonRow) {
    Installation inst;
    const demo::DemoJob& damaged = inst.withTable(0);
    {
        QFile file(inst.tablePath(damaged));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 3));
    }
    // A table whose file name differs from the code in case only is the job's table.
    const demo::DemoJob& renamed = inst.withTable(1);
    {
        const QString path = inst.tablePath(renamed);
        const QFileInfo info(path);
        ASSERT_TRUE(QFile::rename(path, info.path() + "/" + info.fileName().toLower()));
    }
    OverviewStore store(inst.folder, inst.storeFile);
    store.update();
    const std::vector<OverviewRow> rows = store.rows();
    ASSERT_EQ(rows.size(), inst.jobs.size());
    EXPECT_TRUE(rowOf(rows, renamed.nr).hasFigures()) << renamed.code;
    int withoutFigures = 0;
    for (const demo::DemoJob& job : inst.jobs) {
        const OverviewRow& row = rowOf(rows, job.nr);
        SCOPED_TRACE(job.code);
        if (job.nr == damaged.nr || !job.hasMeasurementTable) {
            EXPECT_FALSE(row.hasFigures());
            EXPECT_FALSE(row.reason.trimmed().isEmpty());
            EXPECT_EQ(row.rows, 0);
            EXPECT_TRUE(store.fields(job.nr).empty());
            ++withoutFigures;
        } else {
            EXPECT_TRUE(row.hasFigures()) << row.reason.toStdString();
            EXPECT_GT(row.rows, 0);
        }
    }
    EXPECT_GE(withoutFigures, 2);  // the damaged table and the demo's job without one
    // The reason is kept with the table's size and time: not tried again while unchanged.
    EXPECT_EQ(store.update().computed, 0);
}

// A first build writes the jobs it kept straight into a new store file. The store must be
// the one that inserting every job through SQLite gives, whether all jobs were kept, none,
// or the first few; and SQLite must go on updating it.
TEST(OverviewStore, FirstBuildWrittenAtOnceEqualsOneJobAtATime) {
    Installation inst;
    {
        QFile file(inst.tablePath(inst.withTable(2)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    std::vector<std::string> oneAtATime;
    {
        OverviewStore store(inst.folder, inst.storeFile);
        store.setFirstBuildBatch(0);
        store.update();
        oneAtATime = storeContents(inst.storeFile);
    }
    ASSERT_GT(oneAtATime.size(), 2 * inst.jobs.size());
    for (const std::size_t batch : {std::size_t(1), std::size_t(100), std::size_t(1) << 20}) {
        SCOPED_TRACE(batch);
        QFile::remove(inst.storeFile);
        OverviewStore store(inst.folder, inst.storeFile);
        store.setFirstBuildBatch(batch);
        EXPECT_EQ(store.update().computed, int(inst.jobs.size()));
        EXPECT_EQ(storeContents(inst.storeFile), oneAtATime);
        EXPECT_EQ(integrityOf(inst.storeFile), "ok");
        EXPECT_EQ(QDir(QFileInfo(inst.storeFile).path()).entryList({"*.new"}).size(), 0);
    }
    // A changed table replaces its job's rows in the tree written at once.
    const demo::DemoJob& changed = inst.withTable(0);
    const std::size_t changedFields =
        OverviewStore(inst.folder, inst.storeFile).fields(changed.nr).size();
    ASSERT_GT(changedFields, 0u);
    ASSERT_TRUE(QFile::remove(inst.tablePath(changed)));
    OverviewStore store(inst.folder, inst.storeFile);
    EXPECT_EQ(store.update().computed, 1);
    EXPECT_TRUE(store.fields(changed.nr).empty());
    EXPECT_EQ(integrityOf(inst.storeFile), "ok");
    EXPECT_EQ(storeContents(inst.storeFile).size(), oneAtATime.size() - changedFields);
}

// The store is ours: one of an older version, or one that is no database at all, is built
// again from the installation.
TEST(OverviewStore, OlderOrDamagedStoreIsRebuilt) {
    Installation inst;
    const int jobCount = int(inst.jobs.size());
    { OverviewStore(inst.folder, inst.storeFile).update(); }
    const QByteArray good = [&] {
        QFile f(inst.storeFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();

    const std::pair<const char*, QByteArray> cases[] = {
        {"not a database", QByteArray(4096, 'x')},
        // user_version sits at offset 60 of the header.
        {"older version", good.left(60) + QByteArray(4, '\0') + good.mid(64)},
        {"empty file", QByteArray()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        {
            QFile f(inst.storeFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        OverviewStore store(inst.folder, inst.storeFile);
        EXPECT_EQ(store.update().computed, jobCount);
        EXPECT_EQ(int(store.rows().size()), jobCount);
    }
}

// The job table's own columns are shown as the job table has them now, also for a job whose
// measurement table did not change and that is not computed again.
TEST(OverviewStore, NamesFollowTheJobTable) {
    Installation inst;
    { OverviewStore(inst.folder, inst.storeFile).update(); }
    // The job table written again with the first job renamed and given another customer.
    const std::string path = (inst.folder + "Data/job.db").toStdString();
    const auto table = paradox::readTable(path, {{kTablePassword}, true});
    const paradox::TableInfo& info = table->info();
    std::vector<paradox::WriteField> fields;
    for (const paradox::FieldInfo& f : info.fields) {
        using paradox::FieldType;
        const bool sized = f.type == FieldType::Alpha || f.type == FieldType::Bytes ||
                           f.type == FieldType::Memo || f.type == FieldType::Blob ||
                           f.type == FieldType::FormattedMemo || f.type == FieldType::Ole ||
                           f.type == FieldType::Graphic;
        fields.push_back({f.name, f.type, sized ? f.size : 0});
    }
    std::vector<std::vector<paradox::Value>> rows(table->rowCount());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < info.fields.size(); ++c) {
            rows[r].push_back(table->column(c).value(r));
        }
    }
    const int jobColumn = info.fieldIndex("Job");
    const int customerColumn = info.fieldIndex("Customer");
    const int nrColumn = info.fieldIndex("Nr");
    ASSERT_GE(jobColumn, 0);
    ASSERT_GE(customerColumn, 0);
    rows[0][std::size_t(jobColumn)] = paradox::Value::ofText("Renamed order");
    rows[0][std::size_t(customerColumn)] = paradox::Value::ofText("Another customer");
    // A start without its time, and one in a year of three digits.
    const int dateColumn = info.fieldIndex("StartDate");
    const int timeColumn = info.fieldIndex("StartTime");
    ASSERT_GE(dateColumn, 0);
    ASSERT_GE(timeColumn, 0);
    rows[2][std::size_t(timeColumn)] = paradox::Value::null();
    rows[3][std::size_t(dateColumn)] =
        paradox::Value::ofDate(QDate(987, 3, 4).toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1);
    rows[3][std::size_t(timeColumn)] = paradox::Value::ofTime(((7 * 60 + 5) * 60 + 9) * 1000);
    const std::int32_t withoutTime = std::int32_t(table->column(std::size_t(nrColumn)).integer(2));
    const std::int32_t earlyYear = std::int32_t(table->column(std::size_t(nrColumn)).integer(3));
    const QDate dateOnly =
        QDate(1, 1, 1).addDays(table->column(std::size_t(dateColumn)).integer(2) - 1);
    const std::int32_t renamed = std::int32_t(table->column(std::size_t(nrColumn)).integer(0));
    const std::int32_t other = std::int32_t(table->column(std::size_t(nrColumn)).integer(1));
    const QString otherName = QString::fromUtf8(table->column(std::size_t(jobColumn)).text(1));
    {
        paradox::WriteOptions options;
        options.password = kTablePassword;
        paradox::TableWriter writer(path, fields, options);
        for (const auto& row : rows) {
            writer.addRow(row);
        }
        writer.finish();
    }

    OverviewStore store(inst.folder, inst.storeFile);
    EXPECT_EQ(store.update().computed, 0);
    const std::vector<OverviewRow> list = store.rows();
    EXPECT_EQ(rowOf(list, renamed).job, "Renamed order");
    EXPECT_EQ(rowOf(list, renamed).customer, "Another customer");
    EXPECT_EQ(rowOf(list, other).job, otherName);
    EXPECT_EQ(rowOf(list, withoutTime).start, dateOnly.toString("yyyy-MM-dd"));
    EXPECT_EQ(rowOf(list, earlyYear).start, "0987-03-04 07:05:09");
}

// A job table that cannot be read fails the update with its own error; the store is not
// taken for damaged and keeps the figures it holds.
TEST(OverviewStore, UnreadableJobTableLeavesTheStoreAsItWas) {
    Installation inst;
    const int jobCount = int(inst.jobs.size());
    { OverviewStore(inst.folder, inst.storeFile).update(); }
    const QString jobTable = inst.folder + "Data/job.db";
    ASSERT_TRUE(QFileInfo::exists(jobTable));
    {
        QFile f(jobTable);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(100));
    }
    OverviewStore store(inst.folder, inst.storeFile);
    EXPECT_THROW(store.update(), ostrel::Error);
    EXPECT_EQ(int(store.rows().size()), jobCount);
}

// A cancelled first build keeps the jobs computed before the cancel; the next update
// computes only the rest.
TEST(OverviewStore, CancelKeepsWhatWasComputed) {
    Installation inst;
    const int jobCount = int(inst.jobs.size());
    ASSERT_GT(jobCount, 3);
    OverviewStore store(inst.folder, inst.storeFile);
    const overview::UpdateResult cancelled = store.update([](int done, int) { return done < 3; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.computed, 3);
    EXPECT_EQ(store.rows().size(), 3u);
    const overview::UpdateResult rest = store.update();
    EXPECT_FALSE(rest.cancelled);
    EXPECT_EQ(rest.computed, jobCount - 3);
    EXPECT_EQ(int(store.rows().size()), jobCount);
}

// The store's file is named after the installation's folder, not its place in a list, and
// two spellings of one folder share it.
TEST(OverviewStore, StorePathFollowsTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Press A/Data"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Press B/Data"));
    const QString a = OverviewStore::storePath(dir.path() + "/Press A");
    EXPECT_EQ(a, OverviewStore::storePath(dir.path() + "/Press B/../Press A/"));
    EXPECT_NE(a, OverviewStore::storePath(dir.path() + "/Press B"));
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("Press_A-"));
}

// Deleting an installation from the list deletes its store, and a new store file that a
// first build left behind; another installation's files stay.
TEST(OverviewStore, RemoveTakesTheStoreAndWhatABuildLeftBehind) {
    QTemporaryDir dir;
    struct CacheHome {
        explicit CacheHome(const QString& path) { qputenv("XDG_CACHE_HOME", path.toUtf8()); }
        ~CacheHome() { qunsetenv("XDG_CACHE_HOME"); }
    } cacheHome(dir.path() + "/cache");
    ASSERT_TRUE(QDir(dir.path()).mkpath("Press A/Data"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Press B/Data"));
    const QString a = OverviewStore::storePath(dir.path() + "/Press A");
    const QString b = OverviewStore::storePath(dir.path() + "/Press B");
    { OverviewStore store(dir.path() + "/Press A"); }
    { OverviewStore store(dir.path() + "/Press B"); }
    for (const QString& leftover : {a + ".Ab12Cd.new", b + ".Ef34Gh.new"}) {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    OverviewStore::remove(dir.path() + "/Press A");
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(a + ".Ab12Cd.new"));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo::exists(b + ".Ef34Gh.new"));
}
