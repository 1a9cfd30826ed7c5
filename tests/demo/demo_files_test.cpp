// The written installation: tables read back with our reader (and pxlib where it is
// installed), the gaps the demo leaves on purpose, stored reports, byte-for-byte repeats.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <map>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "jobdata/job_dialog.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"
#include "platform/qrp/stored_report_file.h"

#ifdef OSTREL_HAVE_PXLIB
#include "support/pxlib_record.h"
#endif

namespace {

using demo::DemoJob;
using demo::DemoOptions;
using demo::DemoSize;

// The fixed part of an EMF header record is 88 bytes, and the checks below read fields up to
// offset 55, so each page must be at least this long before any offset is read.
constexpr int kEmfHeaderSize = 88;

// Every encrypted table the demo writes opens with the single password kTablePassword; this is the
// option set the reading checks share.
paradox::OpenOptions withPassword() {
    paradox::OpenOptions o;
    o.passwords = {kTablePassword};
    return o;
}

// Maps the path of each file, relative to folder and including subfolders, to its SHA-256. Keys
// leave out the folder itself, so two installations written to different temporary folders can be
// compared name by name. A file that fails to open is reported, and the hash of an empty read is
// stored for it.
std::map<QString, QByteArray> folderDigest(const QString& folder) {
    std::map<QString, QByteArray> digest;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        digest[QDir(folder).relativeFilePath(path)] =
            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return digest;
}

// One small installation for all tests of this file.
class DemoFiles : public ::testing::Test {
protected:
    // Writes one Small installation for the whole suite. The options are kept in s_options so
    // SameOptionsGiveTheSameBytes can write a second copy. s_jobs is computed from the same
    // options and is the reference that every test compares the files against.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        s_options = DemoOptions{DemoSize::Small, 0, true, true};
        s_summary = demo::writeDemoInstallation(s_dir->path(), s_options);
        s_jobs = new std::vector<DemoJob>(demo::demoJobs(s_options));
    }
    // Deleting the QTemporaryDir removes the folder and everything written into it. The pointers
    // are reset so nothing left over from this suite can be used afterwards.
    static void TearDownTestSuite() {
        delete s_dir;
        delete s_jobs;
        s_dir = nullptr;
        s_jobs = nullptr;
    }
    // Resolves a path relative to the installation root, for example "Data/job.db".
    static QString path(const QString& rel) { return QDir(s_dir->path()).filePath(rel); }

    static QTemporaryDir* s_dir;
    static DemoOptions s_options;
    static demo::DemoSummary s_summary;
    static std::vector<DemoJob>* s_jobs;
};

QTemporaryDir* DemoFiles::s_dir = nullptr;
DemoOptions DemoFiles::s_options;
demo::DemoSummary DemoFiles::s_summary;
std::vector<DemoJob>* DemoFiles::s_jobs = nullptr;

// The job table must be encrypted and hold one row per job in list order. It must have every
// listed column, and each cell must equal the row that jobTableRow builds from the job and its
// field statistics.
TEST_F(DemoFiles, JobTableReadsBackWithEveryColumn) {
    const std::string jobDb = path("Data/job.db").toStdString();
    const auto table = paradox::readTable(jobDb, withPassword());
    EXPECT_TRUE(table->info().encrypted);
    ASSERT_EQ(table->rowCount(), s_jobs->size());
    const auto fields = demo::jobTableFields();
    ASSERT_EQ(table->columnCount(), fields.size());
    for (const char* name :
         {"Nr",          "Job",         "StartDate",    "StartTime",    "EndDate",      "Code",
          "PaperLength", "Fieldcount1", "Fieldcount4",  "stripecolor1", "stripecolor4", "FullField",
          "SysField1",   "SysField4",   "EqualStripe1", "EqualStripe4", "Log",          "Stripenr1",
          "Stripenr4",   "CMYK",        "Smooth"}) {
        EXPECT_GE(table->info().fieldIndex(name), 0) << name;
    }
    for (std::size_t r = 0; r < s_jobs->size(); ++r) {
        const DemoJob& job = (*s_jobs)[r];
        const auto expected = demo::jobTableRow(job, demo::fieldStatistics(job));
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const paradox::Value got = table->column(c).value(r);
            SCOPED_TRACE(job.code + " column " + fields[c].name);
            // Null-ness is asserted first, so a null cell never has its text or integer compared.
            // Text cells are compared as raw bytes, and every other non-null kind is compared
            // through its integer.
            ASSERT_EQ(got.kind == paradox::ValueKind::Null,
                      expected[c].kind == paradox::ValueKind::Null);
            if (expected[c].kind == paradox::ValueKind::Text) {
                EXPECT_EQ(got.bytes, expected[c].bytes);
            } else if (expected[c].kind != paradox::ValueKind::Null) {
                EXPECT_EQ(got.integer, expected[c].integer);
            }
        }
    }
}

// Both kinds of table must throw ostrel::Error on a wrong password: the job table, and the
// measurement table of the first job.
TEST_F(DemoFiles, TablesRefuseAWrongPassword) {
    paradox::OpenOptions wrong;
    wrong.passwords = {"not the password"};
    EXPECT_THROW(paradox::readTable(path("Data/job.db").toStdString(), wrong), ostrel::Error);
    const DemoJob& first = s_jobs->front();
    EXPECT_THROW(
        paradox::readTable(demo::measurementTablePath(s_dir->path(), first).toStdString(), wrong),
        ostrel::Error);
}

// A job without a measurement table must have no file at all. For every other job, the row count
// and all seven named columns must match the generated rows. The summed row count must equal the
// summary's count, so the summary counts only rows actually written.
TEST_F(DemoFiles, MeasurementTablesHoldTheGeneratedRows) {
    std::int64_t total = 0;
    for (const DemoJob& job : *s_jobs) {
        SCOPED_TRACE(job.code);
        const QString file = demo::measurementTablePath(s_dir->path(), job);
        if (!job.hasMeasurementTable) {
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const auto table = paradox::readTable(file.toStdString(), withPassword());
        const auto rows = demo::measurementRows(job);
        ASSERT_EQ(table->rowCount(), rows.size());
        total += std::int64_t(rows.size());
        const auto& info = table->info();
        // Columns are found by name rather than by position; -1 means the column is missing, and
        // the assert below rejects that.
        const int mk = info.fieldIndex("MK"), fe = info.fieldIndex("feldNr"),
                  bo = info.fieldIndex("BogenNr"), me = info.fieldIndex("meas"),
                  ri = info.fieldIndex("rif"), pr = info.fieldIndex("prealarm"),
                  al = info.fieldIndex("alarm");
        ASSERT_TRUE(mk >= 0 && fe >= 0 && bo >= 0 && me >= 0 && ri >= 0 && pr >= 0 && al >= 0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            // ASSERT stops at the first wrong row of a table, which keeps the output short; the
            // streamed index names the row.
            ASSERT_EQ(table->column(std::size_t(mk)).integer(i), r.mk) << i;
            ASSERT_EQ(table->column(std::size_t(fe)).integer(i), r.feldNr) << i;
            ASSERT_EQ(table->column(std::size_t(bo)).integer(i), r.bogenNr) << i;
            ASSERT_EQ(table->column(std::size_t(me)).integer(i), r.meas) << i;
            ASSERT_EQ(table->column(std::size_t(ri)).integer(i), r.rif) << i;
            ASSERT_EQ(table->column(std::size_t(pr)).integer(i), r.prealarm) << i;
            ASSERT_EQ(table->column(std::size_t(al)).integer(i), r.alarm) << i;
        }
    }
    EXPECT_EQ(total, s_summary.measurementRows);
}

// The viewer's own queries: the job list newest first, one field's rows of a job.
TEST_F(DemoFiles, ViewerQueriesRunOnTheInstallation) {
    // The password registry is global, so it is cleared both before and after this test, leaving
    // no password behind for other tests. The queries need the password registered to open the
    // encrypted tables.
    localsql::clearPasswords();
    localsql::registerPassword(kTablePassword);
    localsql::Connection dbMach("dbMach");
    // The job table is read from Data and the measurement tables from Meas, each through its own
    // named connection.
    dbMach.point(path("Data"));
    localsql::Query list(dbMach, kJobListQuery);
    std::vector<std::pair<std::int64_t, std::int64_t>> order;
    // Columns 2 and 3 of each row of the list query are kept as pairs and compared
    // lexicographically.
    while (list.next())
        order.push_back({list.integer(2), list.integer(3)});
    ASSERT_EQ(order.size(), s_jobs->size());
    // Checking that the reversed sequence is sorted means the pairs never increase going forward.
    // For example, (5, 900) comes before (5, 800), which comes before (4, 1200).
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));

    localsql::Connection dbMeas("dbMeas");
    dbMeas.point(path("Meas"));
    const DemoJob& job = s_jobs->front();
    // A measurement table is named by its job's code. The expected sheet numbers for strip index
    // 0, field 4 are collected from the generated rows in their generation order, and the query
    // must return them in that same order.
    localsql::Query field(dbMeas, "select * from '" + job.code + "' where MK=0 and feldNr=4");
    std::vector<int> sheets;
    for (const auto& r : demo::measurementRows(job)) {
        if (r.mk == 0 && r.feldNr == 4)
            sheets.push_back(r.bogenNr);
    }
    std::size_t n = 0;
    const int sheet = field.columnIndex("BogenNr");
    ASSERT_GE(sheet, 0);
    while (field.next()) {
        // This is checked before indexing, so a query that returns more rows than expected fails
        // instead of reading past the end of sheets.
        ASSERT_LT(n, sheets.size());
        EXPECT_EQ(field.integer(std::size_t(sheet)), sheets[n++]);
    }
    EXPECT_EQ(n, sheets.size());
    localsql::clearPasswords();
}

// A stored report must have two pages plus one per strip that has at least one field. For example,
// fields on strips 1, 2 and 4 give 5 pages. Every page must be an EMF whose header checks out.
TEST_F(DemoFiles, StoredReportsHaveTitleStripAndChartPages) {
    int reports = 0;
    for (const DemoJob& job : *s_jobs) {
        SCOPED_TRACE(job.code);
        const QString file = demo::storedReportPath(s_dir->path(), job);
        if (!job.hasStoredReport) {
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        ++reports;
        const qrp::StoredReportFile report = qrp::StoredReportFile::open(file);
        EXPECT_EQ(report.headerLength(), qrp::kHeaderLength);
        int strips = 0;
        for (int s = 1; s <= 4; ++s)
            strips += job.fieldCount(s) > 0;
        ASSERT_EQ(report.pageCount(), 2 + strips);
        for (int p = 1; p <= report.pageCount(); ++p) {
            SCOPED_TRACE(p);
            const QByteArray page = report.pageBytes(p);
            ASSERT_GE(page.size(), kEmfHeaderSize);
            // These helpers read little-endian integers at a byte offset in the page; the size
            // check above keeps every offset used inside the buffer.
            const auto u32 = [&](int offset) {
                return qFromLittleEndian<quint32>(page.constData() + offset);
            };
            const auto i32 = [&](int offset) {
                return qFromLittleEndian<qint32>(page.constData() + offset);
            };
            EXPECT_EQ(u32(0), 1u);            // header record
            EXPECT_EQ(u32(40), 0x464D4520u);  // " EMF"
            // The header's total-size field must equal the page length, so each page holds exactly
            // one whole metafile.
            EXPECT_EQ(u32(48), quint32(page.size()));
            // An A4 page (frame in hundredths of a millimetre) with content on it.
            EXPECT_NEAR((i32(32) - i32(24)) / 100.0, 210, 2);
            // As a worked number, a frame running from 0 to 29700 hundredths of a millimetre gives
            // 297. A tolerance of 2 mm is allowed.
            EXPECT_NEAR((i32(36) - i32(28)) / 100.0, 297, 2);
            // Offset 52 is the record count. More than 40 records means the page draws something
            // beyond the header and the end record.
            EXPECT_GT(u32(52), 40u);
        }
    }
    // Every job flagged with a stored report was counted above, and that count must match what the
    // writer reported.
    EXPECT_EQ(reports, s_summary.storedReports);
}

// A second installation written with the same options into another folder must contain the same
// relative file names with identical bytes. More than 10 files are required, so two empty folders
// cannot pass.
TEST_F(DemoFiles, SameOptionsGiveTheSameBytes) {
    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    demo::writeDemoInstallation(again.path(), s_options);
    const auto a = folderDigest(s_dir->path());
    const auto b = folderDigest(again.path());
    EXPECT_GT(a.size(), 10u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, hash] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name.toStdString();
        EXPECT_EQ(hash, it->second) << name.toStdString();
    }
}

// The arguments 3, 5, 7, 99 are strips, fields, scans and seed, as for sizedJob, so the table must
// hold 3 × 5 × 7 = 105 rows. Its field names must follow measurementTableFields in order. Each
// row's eight values must follow the order mk, feldNr, bogenNr, meas, rif, prealarm, alarm,
// scanNr.
TEST(DemoSampleTable, HoldsTheRowsOfTheSizedJob) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("B7.DB").toStdString();
    paradox::WriteOptions options;
    options.password = kTablePassword;
    demo::writeSampleMeasurementTable(path, 3, 5, 7, 99, options);
    const auto table = paradox::readTable(path, withPassword());
    EXPECT_TRUE(table->info().encrypted);
    const auto fields = demo::measurementTableFields();
    ASSERT_EQ(table->columnCount(), fields.size());
    for (std::size_t c = 0; c < fields.size(); ++c)
        EXPECT_EQ(table->info().fields[c].name, fields[c].name);
    const auto rows = demo::measurementRows(demo::sizedJob(3, 5, 7, 99));
    ASSERT_EQ(table->rowCount(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const demo::MeasurementRow& e = rows[i];
        const std::int64_t expected[] = {e.mk,  e.feldNr,   e.bogenNr, e.meas,
                                         e.rif, e.prealarm, e.alarm,   e.scanNr};
        for (std::size_t c = 0; c < fields.size(); ++c)
            ASSERT_EQ(table->column(c).integer(i), expected[c]) << "row " << i << " field " << c;
    }
}

TEST(DemoRewrite, RemovesTheFilesThatMustBeMissing) {
    // A folder that already holds files under the names the demo leaves out keeps the
    // gaps anyway, so the missing table and the missing report stay missing.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DemoOptions options{DemoSize::Small, 0, true, true};
    const auto jobs = demo::demoJobs(options);
    // Creates Meas and Meas/QRP so the stale files for every job, tables and reports alike, can be
    // opened for writing.
    QDir().mkpath(dir.filePath("Meas/QRP"));
    for (const DemoJob& job : jobs) {
        for (const QString& f : {demo::measurementTablePath(dir.path(), job),
                                 demo::storedReportPath(dir.path(), job)}) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("stale");
        }
    }
    // After the rewrite, each file must exist exactly when its job's flag says so. Stale files
    // under the names of the gaps are removed, and the rest are replaced.
    demo::writeDemoInstallation(dir.path(), options);
    for (const DemoJob& job : jobs) {
        EXPECT_EQ(QFile::exists(demo::measurementTablePath(dir.path(), job)),
                  job.hasMeasurementTable)
            << job.code;
        EXPECT_EQ(QFile::exists(demo::storedReportPath(dir.path(), job)), job.hasStoredReport)
            << job.code;
    }
}

// A job count of 40 with both trailing options false gives exactly 40 job rows, no measurement
// tables, no stored reports and no files in Meas. This holds as well if Meas was never created,
// since entryList of a missing folder is empty.
TEST(DemoJobCount, WritesAJobTableOfThatManyRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DemoOptions options{DemoSize::Small, 40, false, false};
    const auto summary = demo::writeDemoInstallation(dir.path(), options);
    EXPECT_EQ(summary.jobs, 40);
    EXPECT_EQ(summary.measurementTables, 0);
    EXPECT_EQ(summary.storedReports, 0);
    const auto table =
        paradox::readTable(dir.filePath("Data/job.db").toStdString(), withPassword());
    EXPECT_EQ(table->rowCount(), 40u);
    EXPECT_TRUE(QDir(dir.filePath("Meas")).entryList(QDir::Files).isEmpty());
}

// A plain file named "file" sits where a folder must be created, so writing into "file/inside"
// fails. The error text must contain that path.
TEST(DemoErrors, UnwritableFolderNamesTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        demo::writeDemoInstallation(dir.filePath("file/inside"),
                                    DemoOptions{DemoSize::Small, 1, false, false});
        // Reached only when no exception was thrown.
        FAIL() << "no error";
    } catch (const ostrel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("file/inside"), std::string::npos) << e.what();
    }
}

#ifdef OSTREL_HAVE_PXLIB
// An independent reader of the format agrees on the job table and a measurement table.
// (Its memo-file reader aborts on every .MB file, real ones included, so memo values are
// compared by our reader only.)
TEST_F(DemoFiles, IndependentReaderAgrees) {
    // pxlib is initialised before any document is made. Doc closes and frees its document on every
    // exit from the enclosing scope, including early returns from a failed ASSERT.
    PX_boot();
    struct Doc {
        pxdoc_t* doc = PX_new();
        ~Doc() {
            PX_close(doc);
            PX_delete(doc);
        }
    };
    // Hands each record's index and values to visit and then frees the record using the document's
    // field count. An ASSERT inside this lambda returns only from the lambda, not from the test.
    auto forEachRecord = [](pxdoc_t* doc, const std::function<void(int, pxval_t**)>& visit) {
        for (int r = 0; r < PX_get_num_records(doc); ++r) {
            pxval_t** values = PX_retrieve_record(doc, r);
            ASSERT_NE(values, nullptr) << "record " << r;
            visit(r, values);
            freePxRecord(doc, values, std::size_t(PX_get_num_fields(doc)));
        }
    };
    // The table must have as many fields as the writer's list, with the same names in the same
    // order.
    auto checkNames = [](pxdoc_t* doc, const std::vector<paradox::WriteField>& fields) {
        ASSERT_EQ(std::size_t(PX_get_num_fields(doc)), fields.size());
        for (int i = 0; i < PX_get_num_fields(doc); ++i) {
            EXPECT_STREQ(PX_get_field(doc, i)->px_fname, fields[std::size_t(i)].name.c_str());
        }
    };

    {
        // The job document lives in its own block, so it is closed before the measurement table is
        // opened.
        Doc job;
        ASSERT_EQ(PX_open_file(job.doc, path("Data/job.db").toStdString().c_str()), 0);
        ASSERT_EQ(std::size_t(PX_get_num_records(job.doc)), s_jobs->size());
        checkNames(job.doc, demo::jobTableFields());
        forEachRecord(job.doc, [&](int r, pxval_t** v) {
            const DemoJob& expected = (*s_jobs)[std::size_t(r)];
            // Values are taken by position: field 0 is compared with the job number and field 2
            // with the job code.
            EXPECT_EQ(v[0]->value.lval, expected.nr);
            EXPECT_EQ(std::string(v[2]->value.str.val), expected.code);
        });
    }
    const DemoJob& first = s_jobs->front();
    Doc meas;
    ASSERT_EQ(PX_open_file(meas.doc,
                           demo::measurementTablePath(s_dir->path(), first).toStdString().c_str()),
              0);
    checkNames(meas.doc, demo::measurementTableFields());
    const auto rows = demo::measurementRows(first);
    ASSERT_EQ(std::size_t(PX_get_num_records(meas.doc)), rows.size());
    forEachRecord(meas.doc, [&](int r, pxval_t** v) {
        const demo::MeasurementRow& e = rows[std::size_t(r)];
        const long expected[] = {e.mk,  e.feldNr,   e.bogenNr, e.meas,
                                 e.rif, e.prealarm, e.alarm,   e.scanNr};
        // All eight fields are read as integers, in the same order as the writer's field list used
        // in HoldsTheRowsOfTheSizedJob.
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(v[c]->value.lval, expected[c]) << "record " << r << " field " << c;
    });
}
#endif

}  // namespace
