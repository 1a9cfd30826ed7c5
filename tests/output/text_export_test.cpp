/*
 * Tests the tab-separated text export of one job. WriteJobText writes the job's row from
 * Data/job.db and then, after two empty lines, the rows of that job's measurement table in Meas,
 * using one local-SQL connection for each folder. Every line, the headers included, ends with a
 * tab and CRLF. JobFolder builds both folders with Paradox tables in a temporary directory, and
 * TextExportTest points the connections at them. ViewerExportTest drives the viewer's commands
 * through viewerState, the data module, the default locale and the save dialog. It answers each
 * modal dialog in advance through onNextModal.
 */
#include "output/text_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "jobdata/data_module.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"
#include "settings/viewer_state.h"
#include "support/file_bytes.h"
#include "support/modal_dialogs.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

using paradox::FieldType;
using paradox::Value;
using paradox::WriteField;

namespace {

// The number of milliseconds in a day, 24 × 3600 × 1000. A timestamp below is built as day count ×
// kMsPerDay plus the time of day in milliseconds.
constexpr std::int64_t kMsPerDay = 86400000;

// The code page is written into the table and decides the bytes of its text in the export. 1252 is
// the default, and one test switches to 1250 and 850.
struct TableDef {
    std::vector<WriteField> fields;
    std::vector<std::vector<Value>> rows;
    int codePage = 1252;
};

// Every row must be added before finish(). The password is the same kTablePassword the program
// reads tables with.
void writeTable(const QString& path, const TableDef& def) {
    paradox::TableWriter writer(path.toStdString(), def.fields, {def.codePage, kTablePassword});
    for (const auto& row : def.rows)
        writer.addRow(row);
    writer.finish();
}

// The job table of three columns with the job 7, Test, A12.
TableDef exampleJobTable() {
    // The Code value A12 is what selects Meas/A12.DB as this job's measurement table.
    return {
        {{"Nr", FieldType::Long}, {"Job", FieldType::Alpha, 20}, {"Code", FieldType::Alpha, 12}},
        {{Value::ofInteger(7), Value::ofText("Test"), Value::ofText("A12")}}};
}

TableDef measurementTable(std::vector<std::vector<Value>> rows) {
    return {{{"MK", FieldType::Short}, {"FeldNr", FieldType::Short}, {"meas", FieldType::Short}},
            std::move(rows)};
}

// A working folder of one job: Data/job.db and Meas/<Code>.DB.
class JobFolder {
public:
    // Both subfolders must exist before the connections are pointed at them in SetUp.
    JobFolder() {
        QDir(m_dir.path()).mkpath("Data");
        QDir(m_dir.path()).mkpath("Meas");
    }
    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    void writeJob(const TableDef& def) const { writeTable(filePath("Data/job.db"), def); }
    void writeMeas(const QString& code, const TableDef& def) const {
        writeTable(filePath("Meas/" + code + ".DB"), def);
    }
    // Only plain files at the top of the folder are listed, sorted by name, so Data and Meas
    // themselves never appear. The tests use the list to show that no stray file is left beside
    // out.txt.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_dir;
};

// The export on two connections pointed at the job folder.
class TextExportTest : public testing::Test {
protected:
    // The paths end in a slash, so each connection names a folder of tables rather than a file.
    void SetUp() override {
        ASSERT_TRUE(m_job.isValid());
        PointConnection(dbJob, m_job.filePath("Data/"));
        PointConnection(dbMeas, m_job.filePath("Meas/"));
    }
    void writeJob(const TableDef& def) { m_job.writeJob(def); }
    void writeMeas(const QString& code, const TableDef& def) { m_job.writeMeas(code, def); }
    QString out(const QString& name = "out.txt") const { return m_job.filePath(name); }
    // Job 7 and the C locale are the defaults, so most tests check the locale-independent number
    // and date forms.
    void exportTo(const QString& path, std::int64_t jobNr = 7,
                  const QLocale& locale = QLocale::c()) {
        WriteJobText(dbJob, dbMeas, jobNr, path, locale);
    }
    // The message of the failed export of jobNr to out(); empty when it did not fail.
    std::string failureOf(std::int64_t jobNr) {
        try {
            exportTo(out(), jobNr);
        } catch (const ostrel::Error& e) {
            return e.what();
        }
        return {};
    }
    QStringList filesBesideOutput() const { return m_job.files(); }

    JobFolder m_job;
    localsql::Connection dbJob{"dbJob"};
    localsql::Connection dbMeas{"dbMeas"};
};

TEST_F(TextExportTest, JobRowTwoEmptyLinesThenMeasurementRows) {
    const struct {
        const char* name;
        std::vector<std::vector<Value>> rows;
        QByteArray measurementPart;
    } cases[] = {
        {"rows, one with a null",
         {{Value::ofInteger(0), Value::ofInteger(0), Value::ofInteger(145)},
          {Value::ofInteger(3), Value::ofInteger(63), Value::null()},
          {Value::ofInteger(-1), Value::ofInteger(2), Value::ofInteger(32767)}},
         "MK\tFeldNr\tmeas\t\r\n0\t0\t145\t\r\n3\t63\t\t\r\n-1\t2\t32767\t\r\n"},
        {"no rows", {}, "MK\tFeldNr\tmeas\t\r\n"},
    };
    writeJob(exampleJobTable());
    // Each case rewrites A12 and exports to the same out.txt, so the second case also shows that
    // an earlier, longer file is fully replaced. A null value becomes an empty field (3, 63 and
    // then nothing before the last tab), and an empty table still yields its header line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeMeas("A12", measurementTable(c.rows));
        exportTo(out());
        EXPECT_EQ(readFileBytes(out()),
                  "Nr\tJob\tCode\t\r\n7\tTest\tA12\t\r\n\r\n\r\n" + c.measurementPart);
    }
    EXPECT_EQ(filesBesideOutput(), QStringList{"out.txt"});
}

TEST_F(TextExportTest, ValueFormsFollowTheLocale) {
    const std::int64_t day = paradox::daysFromCivil(2026, 3, 12);
    // 14:05:09.250 is (50400 + 300 + 9) × 1000 + 250 = 50,709,250 ms. The 250 ms never appear in
    // the output.
    const std::int64_t afternoon = (14 * 3600 + 5 * 60 + 9) * 1000 + 250;
    writeJob({{{"Nr", FieldType::Long},
               {"Code", FieldType::Alpha, 12},
               {"Density", FieldType::Number},
               {"Big", FieldType::Number},
               {"Sum", FieldType::Number},
               {"Day", FieldType::Date},
               {"At", FieldType::Time},
               {"Stamp", FieldType::Timestamp},
               {"Done", FieldType::Logical},
               {"Note", FieldType::Memo, 10},
               {"Raw", FieldType::Blob, 10},
               {"Picture", FieldType::Graphic, 10},
               {"Customer", FieldType::Alpha, 20}},
              {{Value::ofInteger(7), Value::ofText("A12"), Value::ofReal(1.45),
                Value::ofReal(1234567.5), Value::ofReal(0.1 + 0.2), Value::ofDate(day),
                Value::ofTime(afternoon), Value::ofTimestamp(day * kMsPerDay + afternoon),
                Value::ofBool(true), Value::ofText("first line\r\nsecond line"),
                Value::ofBytes(std::string("\x01\x02\r\n", 4)), Value::ofBytes("PIC\x01\xFF"),
                Value::ofText("M\xC3\xBCller")}}});
    writeMeas("A12", measurementTable({}));
    // Raw is missing from the header because Blob columns are left out, while the Graphic column
    // Picture is written as its raw bytes.
    const QByteArray header =
        "Nr\tCode\tDensity\tBig\tSum\tDay\tAt\tStamp\tDone\tNote\tPicture\tCustomer\t\r\n";
    // The decimal separator and the date and time forms follow the locale: German gives 1,45 and
    // 12.03.26, and the United States gives 3/12/26 with a 12-hour clock. True, the memo's own
    // CRLF and Müller as the single byte 0xFC in code page 1252 are the same in every locale.
    const struct {
        QLocale locale;
        QByteArray values;
    } cases[] = {
        {QLocale::c(),
         "7\tA12\t1.45\t1234567.5\t0.3\t12 Mar 2026\t14:05:09\t12 Mar 2026 14:05:09\tTrue\t"
         "first line\r\nsecond line\tPIC\x01\xFF\tM\xFCller\t\r\n"},
        {QLocale(QLocale::German, QLocale::Germany),
         "7\tA12\t1,45\t1234567,5\t0,3\t12.03.26\t14:05:09\t12.03.26 14:05:09\tTrue\t"
         "first line\r\nsecond line\tPIC\x01\xFF\tM\xFCller\t\r\n"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "7\tA12\t1.45\t1234567.5\t0.3\t3/12/26\t2:05:09 PM\t3/12/26 2:05:09 PM"
         "\tTrue\tfirst line\r\nsecond line\tPIC\x01\xFF\tM\xFCller\t\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        exportTo(out(), 7, c.locale);
        const QByteArray text = readFileBytes(out());
        EXPECT_EQ(text, header + c.values + "\r\n\r\nMK\tFeldNr\tmeas\t\r\n");
    }
}

TEST_F(TextExportTest, TextIsWrittenInEachTablesCodePage) {
    TableDef job = exampleJobTable();
    // The job table is written in code page 1250 and the measurement table in 850. The same file
    // then holds Łódź as A3 F3 64 9F and Grün with ü as 0x81, one table's bytes beside the
    // other's.
    job.rows[0][1] = Value::ofText(
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA");  // Łódź
    job.codePage = 1250;
    writeJob(job);
    TableDef meas = {{{"Farbe", FieldType::Alpha, 10}}, {{Value::ofText("Gr\xC3\xBCn")}}, 850};
    writeMeas("A12", meas);
    exportTo(out());
    EXPECT_EQ(readFileBytes(out()), QByteArray("Nr\tJob\tCode\t\r\n7\t\xA3\xF3"
                                               "d\x9F\tA12\t\r\n\r\n\r\n"
                                               "Farbe\t\r\nGr\x81n\t\r\n"));
}

TEST_F(TextExportTest, AFailedExportLeavesThePreviousFileWhole) {
    writeJob(exampleJobTable());
    writeMeas("A12",
              measurementTable({{Value::ofInteger(1), Value::ofInteger(2), Value::ofInteger(3)}}));
    // A first export with one measurement row, kept as the baseline.
    exportTo(out());
    const QByteArray first = readFileBytes(out());
    ASSERT_FALSE(first.isEmpty());

    // Exporting again replaces the file without a question.
    writeMeas("A12", measurementTable({}));
    exportTo(out());
    const QByteArray second = readFileBytes(out());
    EXPECT_TRUE(second.endsWith("MK\tFeldNr\tmeas\t\r\n")) << second.toStdString();

    // Failures after the job's row was written, and before anything was.
    QFile::remove(m_job.filePath("Meas/A12.DB"));
    // Removing the table makes the export fail after the job's row, and the message names A12. Job
    // 8 fails before anything is written. In both cases out.txt keeps the second export's bytes
    // and no other file appears.
    EXPECT_NE(failureOf(7).find("A12"), std::string::npos);
    EXPECT_NE(failureOf(8).find("Job 8 is not in the job table"), std::string::npos);
    EXPECT_EQ(readFileBytes(out()), second);
    EXPECT_EQ(filesBesideOutput(), QStringList{"out.txt"});

    // A path that cannot be written: a folder, and a file in a folder that does not exist.
    writeMeas("A12", measurementTable({}));
    // A folder and a path under a missing folder both raise errors, and the folder named as the
    // target is not removed or replaced.
    EXPECT_THROW(exportTo(m_job.filePath("Data")), ostrel::Error);
    EXPECT_THROW(exportTo(m_job.filePath("missing/out.txt")), ostrel::Error);
    EXPECT_TRUE(QFileInfo(m_job.filePath("Data")).isDir());
}

// The viewer's command: the open job of the viewer state, the data module's connections,
// the user's locale and the save dialog.
class ViewerExportTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_work.isValid());
        m_work.writeJob(exampleJobTable());
        m_work.writeMeas(
            "A12",
            measurementTable({{Value::ofInteger(0), Value::ofInteger(1), Value::ofInteger(2)}}));
        // The German locale stands in for the user's locale; the command is expected to take it
        // from the default rather than from a parameter.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        CreateDataModule();
    }
    void TearDown() override {
        // The locale is restored and shown messages are drained so that later tests start clean.
        QLocale::setDefault(QLocale::system());
        takeShownMessages();
    }
    void openJob() {
        ViewerState& st = viewerState();
        // An empty name yields the working folder's path, which the viewer uses as the job's data
        // folder.
        st.JobDataPath = m_work.filePath("");
        st.JobNr = 7;
        st.JobName = "Test";
        st.JobCode = "A12";
    }
    ProgramFolder m_program;
    JobFolder m_work;
    QTemporaryDir m_target;
};

TEST_F(ViewerExportTest, ExportsTheOpenJobAndRestoresTheCursor) {
    const QString path = m_target.filePath("job.txt");
    // With no job open, the command returns without writing a file and without raising.
    ExportJobText(path);  // no job open
    EXPECT_FALSE(QFile::exists(path));

    openJob();
    ExportJobText(path);
    EXPECT_EQ(readFileBytes(path),
              "Nr\tJob\tCode\t\r\n7\tTest\tA12\t\r\n\r\n\r\nMK\tFeldNr\tmeas\t\r\n0\t1\t2\t\r\n");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    viewerState().JobNr = 99;
    EXPECT_THROW(ExportJobText(path), ostrel::Error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ViewerExportTest, SaveDialogOffersTheJobNameAndAddsTheSuffix) {
    openJob();
    writeFileBytes(m_target.filePath("chosen.txt"), "previous export");
    QString offered;
    auto answered = onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The offered name is read from the dialog's line edit, which ExportJobTextWithDialog
        // fills with the job name and the .txt suffix.
        offered = dialog->findChild<QLineEdit*>()->text();
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Text files (*.txt)"});
        dialog->setDirectory(m_target.path());
        // Choosing "chosen" without a suffix must write chosen.txt, replacing its earlier content
        // without a question.
        dialog->selectFile("chosen");
        static_cast<QDialog*>(dialog)->accept();
    });
    ExportJobTextWithDialog(nullptr);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(offered, "Test.txt");
    EXPECT_TRUE(readFileBytes(m_target.filePath("chosen.txt")).startsWith("Nr\tJob\tCode\t\r\n"));

    // Cancelled: nothing is written.
    QFile::remove(m_target.filePath("chosen.txt"));
    // A rejected dialog writes nothing, so the folder emptied above stays empty.
    answered = onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    ExportJobTextWithDialog(nullptr);
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(QDir(m_target.path()).isEmpty());
}

TEST_F(ViewerExportTest, AnExportAmongTheOpenJobsTablesIsRefusedAndAskedAgain) {
    openJob();
    const QStringList before = m_work.files();
    std::shared_ptr<bool> second;
    const auto first = onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(m_work.filePath("Data"));
        dialog->selectFile("job");  // job.txt beside the working copy of the job table
        // The second answer is registered inside the first, so it is ready for the dialog the
        // command opens again after refusing the Data folder.
        second = onNextModal([&](QWidget* again) {
            auto* d = qobject_cast<QFileDialog*>(again);
            ASSERT_NE(d, nullptr);
            d->setDirectory(m_target.path());  // the same name, in a free folder
            static_cast<QDialog*>(d)->accept();
        });
        static_cast<QDialog*>(dialog)->accept();
    });
    ExportJobTextWithDialog(nullptr);
    EXPECT_TRUE(*first);
    ASSERT_TRUE(second && *second);
    const QStringList shown = takeShownTexts();
    ASSERT_EQ(shown.size(), 1);
    // One message is shown, naming the Data folder, and the Data and top-level file lists stay
    // unchanged.
    EXPECT_TRUE(shown[0].contains("lies in the folder Data")) << shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(m_work.filePath("Data/job.txt")));
    EXPECT_EQ(m_work.files(), before);
    EXPECT_TRUE(readFileBytes(m_target.filePath("job.txt")).startsWith("Nr\tJob\tCode\t"));

    // Called directly, the export refuses the same places.
    EXPECT_THROW(ExportJobText(m_work.filePath("Meas/A12.DB")), ostrel::Error);
    EXPECT_FALSE(readFileBytes(m_work.filePath("Meas/A12.DB")).startsWith("Nr"));
}

TEST(TimeFormatWithoutZone, DropsTheZoneOutsideQuotedText) {
    // The zone letters t and tttt are dropped together with the space before them. Text inside
    // single quotes, such as 'h' and 'et', is kept even though it contains format letters.
    EXPECT_EQ(timeFormatWithoutZone("HH:mm:ss t"), "HH:mm:ss");
    EXPECT_EQ(timeFormatWithoutZone("h:mm:ss AP tttt"), "h:mm:ss AP");
    EXPECT_EQ(timeFormatWithoutZone("H 'h' mm 'et' ss t"), "H 'h' mm 'et' ss");
}

}  // namespace
