// The job dialog against real table files in temporary installation folders.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/shown_messages.h"

#include "jobdata/data_module.h"
#include "jobdata/job_dialog.h"
#include "jobdata/open_job/query_values.h"
#include "platform/paradox/table.h"
#include "platform/profile/profile.h"
#include "settings/access_settings.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace {

using paradox::FieldType;
using paradox::Value;

// One job row of the generated table; startDay counts days from the base date in tableDay, and
// startMinute counts minutes after midnight.
struct Job {
    int nr;
    const char* name;
    int startDay;  // days after 2026-03-01
    int startMinute;
    const char* code;
};

// Gives a day number in the table's own count, taken as days from the base date; offset 2 is two
// days later and a negative offset is earlier. The constant shifts QDate's Julian count so that
// the first day of year 1 becomes day 1, which the QueryValues test checks through
// tableDateToQDate(1).
std::int64_t tableDay(int offset) {
    // 2026-03-01 as a table date (day 1 = 0001-01-01).
    return QDate(2026, 3, 1).toJulianDay() - 1721426 + 1 + offset;
}

// Writes a job table with one row per job; each row gets the same strip layout, so only number,
// name, dates and code differ between jobs.
void writeJobTable(const QString& path, const std::vector<Job>& jobs) {
    // The order of these fields must match the order in which each row below pushes its values,
    // because addRow takes values by position.
    std::vector<paradox::WriteField> fields = {
        {"Nr", FieldType::Long},         {"Job", FieldType::Alpha, 40},
        {"StartDate", FieldType::Date},  {"StartTime", FieldType::Time},
        {"EndDate", FieldType::Date},    {"Code", FieldType::Alpha, 20},
        {"PaperLength", FieldType::Long}};
    for (int s = 1; s <= 4; ++s)
        fields.push_back({"Fieldcount" + std::to_string(s), FieldType::Short});
    for (int s = 1; s <= 4; ++s)
        fields.push_back({"stripecolor" + std::to_string(s), FieldType::Memo, 20});
    fields.push_back({"FullField", FieldType::Memo, 20});
    for (int s = 1; s <= 4; ++s)
        fields.push_back({"SysField" + std::to_string(s), FieldType::Memo, 20});
    for (int s = 1; s <= 4; ++s)
        fields.push_back({"EqualStripe" + std::to_string(s), FieldType::Short});
    fields.push_back({"Log", FieldType::Alpha, 10});
    for (int s = 1; s <= 4; ++s)
        fields.push_back({"Stripenr" + std::to_string(s), FieldType::Short});

    // Writes with code page 1252 and the table password that the dialog uses to read the table.
    paradox::TableWriter writer(path.toStdString(), fields, {1252, kTablePassword});
    for (const Job& j : jobs) {
        // StartTime is stored in milliseconds, so 9 * 60 minutes becomes 32400000; EndDate is
        // always one day after StartDate, which the tooltip test reads back as the end.
        std::vector<Value> row = {Value::ofInteger(j.nr),
                                  Value::ofText(j.name),
                                  Value::ofDate(tableDay(j.startDay)),
                                  Value::ofTime(std::int64_t(j.startMinute) * 60000),
                                  Value::ofDate(tableDay(j.startDay + 1)),
                                  Value::ofText(j.code),
                                  Value::ofInteger(7000)};
        // Strip 1 gets three fields and strips 2 to 4 none, which the OK test reads back as
        // FieldCount(1) == 3.
        for (int s = 1; s <= 4; ++s)
            row.push_back(Value::ofInteger(s == 1 ? 3 : 0));
        // Strip 1's colours are one value per line; the OK test expects the second line, 65280, as
        // StripeColor(1, 2).
        row.push_back(Value::ofText("255\r\n65280\r\n16711680\r\n-1"));
        for (int s = 2; s <= 4; ++s)
            row.push_back(Value::null());
        std::string full;
        // 256 lines where only the first three carry the numbers 1, 2 and 3 and all the rest are
        // 0.
        for (int k = 1; k <= 256; ++k)
            full += std::to_string(k <= 3 ? k : 0) + "\r\n";
        row.push_back(Value::ofText(full));
        row.push_back(Value::ofText("1\r\n2\r\n3"));
        for (int s = 2; s <= 4; ++s)
            row.push_back(Value::null());
        for (int s = 1; s <= 4; ++s)
            row.push_back(Value::ofInteger(0));
        row.push_back(Value::ofText("-1"));
        for (int s = 1; s <= 4; ++s)
            row.push_back(Value::ofInteger(s));
        writer.addRow(row);
    }
    writer.finish();
}

// A measurement table with a single row; its existence under Meas/<code>.DB is what lets the
// dialog open a job with that code.
void writeMeasurementTable(const QString& path) {
    paradox::TableWriter writer(path.toStdString(),
                                {{"MK", FieldType::Short},
                                 {"FeldNr", FieldType::Short},
                                 {"BogenNr", FieldType::Long},
                                 {"meas", FieldType::Short},
                                 {"rif", FieldType::Short},
                                 {"prealarm", FieldType::Short},
                                 {"alarm", FieldType::Short}},
                                {1252, kTablePassword});
    writer.addRow({Value::ofInteger(0), Value::ofInteger(0), Value::ofInteger(100),
                   Value::ofInteger(150), Value::ofInteger(150), Value::ofInteger(8),
                   Value::ofInteger(15)});
    writer.finish();
}

// Each test gets its own temporary folder holding the program folder, the language file and any
// installations, and counts how often the dialog calls its two hooks.
class JobDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Moves the program folder into the temporary folder, so working copies land under
        // program/Temp/<n> where the tests look for them.
        program.moveTo(tmp.filePath("program") + "/");
        QDir().mkpath(tmp.filePath("program"));
        // Message 5 gets a text so that "5" and "5." can be told apart.
        QFile lng(tmp.filePath("t.lng"));
        ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
        // Tab-separated rows; messages 9501 and 9502 give the Start and End words that the tooltip
        // test expects.
        lng.write(
            "Id\tTag\tKind\tEnglish\nm\t5\tMSG\tNo job data\n"
            "m\t9501\tMSG\tStart\nm\t9502\tMSG\tEnd\n");
        lng.close();
        ASSERT_TRUE(LoadLanguageFile(tmp.filePath("t.lng"), 1));
    }

    // An installation folder with the given jobs; measurement tables for the codes in meas.
    QString makeInstallation(const QString& name, const std::vector<Job>& jobs,
                             const QStringList& meas) {
        // The returned path ends in a slash, the form the tests put into MachinePaths and compare
        // against.
        const QString root = tmp.filePath(name);
        QDir().mkpath(root + "/Data");
        // The QRP folder is created even when no report is written, so tests can place report
        // files there.
        QDir().mkpath(root + "/Meas/QRP");
        writeJobTable(root + "/Data/job.db", jobs);
        for (const QString& code : meas)
            writeMeasurementTable(root + "/Meas/" + code + ".DB");
        return root + "/";
    }

    std::unique_ptr<TfrJob> openDialog() {
        // The first hook counts into closed and the second into filled; the OK tests expect each
        // once after a job opens and neither when opening fails.
        auto dialog = std::make_unique<TfrJob>(
            nullptr, TfrJob::Hooks{[this] { ++closed; }, [this] { ++filled; }});
        return dialog;
    }

    int nrOfCurrentRow(TfrJob& d) {
        // A negative row means no job is current, reported as -1; otherwise the row index is read
        // from DS1 and its Nr column returned.
        const int row = d.currentRow();
        return row < 0 ? -1 : d.DS1->row(row).value("Nr").toInt();
    }

    ProgramFolder program;
    QTemporaryDir tmp;
    int closed = 0;
    int filled = 0;
};

// Newest first by start day, then by start time: 18 and 17 start on day 2, 10 on day 0 and 5 on
// day -3, giving the order 18, 17, 10, 5.
const std::vector<Job> kJobs = {
    {10, "Catalogue", 0, 8 * 60, "A10"},
    {17, "Brochure", 2, 9 * 60, "A17"},
    {18, "Flyer", 2, 14 * 60, "A18"},  // same day as 17, later: listed before it
    {5, "Poster", -3, 6 * 60, "A5"},
};

// Installation 0 has an empty path, so only installation 1 can fill the list.
TEST_F(JobDialogTest, ListsNewestFirstAndPreselectsRememberedJob) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Empty press", "Press 2"};
    st.MachinePaths = {QString(), makeInstallation("p2", kJobs, {"A17"})};
    struct Case {
        int selectedJob;
        int expectedCurrent;
    } cases[] = {{17, 17}, {999, 5}, {-1, 18}};
    for (const Case& c : cases) {
        st.SelectedMachine = 1;
        st.SelectedJobNr = c.selectedJob;
        auto d = openDialog();
        EXPECT_EQ(d->cbMac->currentIndex(), 1);
        ASSERT_EQ(d->DS1->rowCount(), 4);
        QList<int> order;
        for (int r = 0; r < 4; ++r)
            order << d->DS1->row(r).value("Nr").toInt();
        EXPECT_EQ(order, (QList<int>{18, 17, 10, 5}));
        EXPECT_EQ(nrOfCurrentRow(*d), c.expectedCurrent) << "remembered job " << c.selectedJob;
        EXPECT_TRUE(d->btOk->isEnabled());
        EXPECT_FALSE(d->dbGrid->isHidden());
        // The working copy of the job table was made under Temp/<index + 1>/Data.
        EXPECT_TRUE(QFileInfo::exists(tmp.filePath("program/Temp/2/Data/job.db")));
    }
}

// The second installation has a Data folder but no job.db.
TEST_F(JobDialogTest, MissingJobTableOrBadIndexLeavesOkDisabled) {
    ViewerState& st = viewerState();
    const QString good = makeInstallation("good", kJobs, {});
    QDir().mkpath(tmp.filePath("nojobs/Data"));
    st.MachineNames = {"Good", "Broken"};
    st.MachinePaths = {good, tmp.filePath("nojobs") + "/"};
    st.SelectedMachine = 0;
    st.SelectedJobNr = -1;
    auto d = openDialog();
    EXPECT_TRUE(d->btOk->isEnabled());
    d->cbMac->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it to act as the user's choice.
    emit d->cbMac->activated(1);
    // This message has no trailing point, unlike the messages for a missing measurement table.
    EXPECT_EQ(takeShownTexts(), QStringList{"No job data"});
    EXPECT_FALSE(d->btOk->isEnabled());
    EXPECT_TRUE(d->dbGrid->isHidden());

    // A remembered installation beyond the list leaves the combo with no selection and the OK
    // button off.
    st.SelectedMachine = 5;  // beyond the list
    auto d2 = openDialog();
    EXPECT_EQ(d2->cbMac->currentIndex(), -1);
    EXPECT_FALSE(d2->btOk->isEnabled());
}

// A report named <job name>_<code>.QRP in the installation's Meas/QRP folder must travel with the
// job.
TEST_F(JobDialogTest, OkOpensTheJobCopiesItsTablesAndRemembersIt) {
    ViewerState& st = viewerState();
    const QString p = makeInstallation("p", kJobs, {"A17"});
    QFile qrp(p + "Meas/QRP/Brochure_A17.QRP");
    ASSERT_TRUE(qrp.open(QIODevice::WriteOnly));
    qrp.write("report");
    qrp.close();
    st.MachineNames = {"Press"};
    st.MachinePaths = {p};
    st.SelectedMachine = 0;
    st.SelectedJobNr = 17;
    auto d = openDialog();
    ASSERT_EQ(nrOfCurrentRow(*d), 17);
    d->btOkClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(st.JobNr, 17);
    EXPECT_EQ(st.JobName, "Brochure");
    EXPECT_EQ(st.JobCode, "A17");
    EXPECT_EQ(st.FieldCount(1), 3);
    EXPECT_EQ(st.StripeColor(1, 2), 65280);
    // Installation 0 gives the working folder Temp/1, ending in a slash.
    EXPECT_EQ(st.JobDataPath, tmp.filePath("program/Temp/1") + "/");
    EXPECT_TRUE(QFileInfo::exists(st.JobDataPath + "Meas/A17.DB"));
    EXPECT_TRUE(QFileInfo::exists(st.JobDataPath + "Meas/QRP/Brochure_A17.QRP"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(filled, 1);
    // Opening a job writes the job number and the installation index into the Selected section of
    // the settings file.
    EXPECT_EQ(profile::readString(settingsFilePath(), "Selected", "NrJob"), "17");
    EXPECT_EQ(profile::readString(settingsFilePath(), "Selected", "Machine"), "0");
}

// The job table lists job 10, but A10.DB was never written.
TEST_F(JobDialogTest, MissingMeasurementTableShowsMessageWithPointAndKeepsJob) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Press"};
    st.MachinePaths = {makeInstallation("p", kJobs, {})};
    st.SelectedMachine = 0;
    st.SelectedJobNr = 10;
    st.JobName = "Previous";
    auto d = openDialog();
    d->btOkClick();
    // The double-click must fail the same way the OK button does, so two identical messages are
    // expected.
    d->dbGridDblClick();
    EXPECT_EQ(takeShownTexts(), (QStringList{"No job data.", "No job data."}));
    EXPECT_NE(d->result(), QDialog::Accepted);
    // A failed opening keeps the job that was open before and copies nothing.
    EXPECT_EQ(st.JobName, "Previous");
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("program/Temp/1/Meas/A10.DB")));
}

TEST_F(JobDialogTest, EmptyJobTableListsNothingAndDoubleClickReportsMissingTable) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Press"};
    // A job table with no rows is still a table that opens, which is why jobListOpen is true.
    st.MachinePaths = {makeInstallation("p", {}, {})};
    st.SelectedMachine = 0;
    st.SelectedJobNr = -1;
    auto d = openDialog();
    EXPECT_TRUE(d->jobListOpen());
    EXPECT_EQ(d->DS1->rowCount(), 0);
    EXPECT_FALSE(d->btOk->isEnabled());
    // With no row current, the double-click still reports, with the point, the same as for a
    // missing measurement table.
    d->dbGridDblClick();
    EXPECT_EQ(takeShownTexts(), QStringList{"No job data."});
}

TEST_F(JobDialogTest, ReadOnlySettingsFileStillOpensTheJob) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Press"};
    st.MachinePaths = {makeInstallation("p", kJobs, {"A17"})};
    st.SelectedMachine = 0;
    st.SelectedJobNr = 17;
    const QByteArray before = "[Selected]\nMachine=0\nNrJob=10\n";
    {
        QFile ini(settingsFilePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(before);
    }
    // Owner read only: the dialog cannot write the Selected entries.
    ASSERT_TRUE(QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner));
    auto d = openDialog();
    d->btOkClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(st.JobName, "Brochure");
    EXPECT_EQ(st.JobNr, 17);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(filled, 1);
    // Only one message appears: the write failure; opening the job goes on and succeeds.
    const QStringList shown = takeShownTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("Unable to write to")) << shown[0].toStdString();
    QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile ini(settingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The file keeps NrJob=10 and was not partly rewritten.
    EXPECT_EQ(ini.readAll(), before);
}

// A slash in a job name makes <name>_<code>.QRP point into a subfolder; dots do not change the
// name.
TEST_F(JobDialogTest, JobNameThatCannotNameAFileOpensWithoutItsReport) {
    ViewerState& st = viewerState();
    const QString p = makeInstallation(
        "p",
        {{30, "Magazine 11/2026", 0, 8 * 60, "A30"}, {31, "Poster ... final", 1, 8 * 60, "A31"}},
        {"A30", "A31"});
    // Whatever the press wrote under such names, none of it reaches the working folder.
    for (const char* report :
         {"Meas/QRP/Magazine 11/2026_A30.QRP", "Meas/QRP/Poster ... final_A31.QRP"}) {
        // mkpath creates the "Magazine 11" subfolder, so the slashed report really exists at that
        // path.
        QDir().mkpath(QFileInfo(p + report).path());
        QFile f(p + report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report");
    }
    st.MachineNames = {"Press"};
    st.MachinePaths = {p};
    st.SelectedMachine = 0;
    // Both jobs come from installation 0 and so share the working folder Temp/1; the second
    // opening replaces what the first copied.
    for (const int nr : {30, 31}) {
        st.SelectedJobNr = nr;
        auto d = openDialog();
        ASSERT_EQ(nrOfCurrentRow(*d), nr);
        d->btOkClick();
        EXPECT_EQ(d->result(), QDialog::Accepted) << nr;
        EXPECT_EQ(st.JobNr, nr);
        EXPECT_TRUE(QFileInfo::exists(st.JobDataPath + "Meas/A" + QString::number(nr) + ".DB"));
    }
    EXPECT_EQ(st.JobName, "Poster ... final");
    // Dots inside a name are ordinary: that report is copied; the name with a slash has none.
    QStringList reports =
        QDir(st.JobDataPath + "Meas/QRP").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // After job 31 only its report is there; no file or subfolder from the slashed name is left
    // behind.
    EXPECT_EQ(reports, QStringList{"Poster ... final_A31.QRP"});
}

TEST(QueryValues, TableDatesAndTimestampsBecomeQtValues) {
    EXPECT_EQ(tableDateToQDate(1), QDate(1, 1, 1));
    EXPECT_EQ(toVariant(Value::ofDate(tableDay(0))).toDate(), QDate(2026, 3, 1));
    // Midnight of the base day in milliseconds, plus 13 hours and 1500 ms, which must read back as
    // 13:00:01.500 of that day.
    const std::int64_t ms = (tableDay(0)) * 86400000LL + 3600000LL * 13 + 1500;
    EXPECT_EQ(toVariant(Value::ofTimestamp(ms)).toDateTime(),
              QDateTime(QDate(2026, 3, 1), QTime(13, 0, 1, 500)));
    // A null table value gives an invalid QVariant, not a zero or an empty date.
    EXPECT_FALSE(toVariant(Value::null()).isValid());
}

}  // namespace

namespace {

// 300 bytes of one repeated value replace job.db, so the table engine fails to read it and its
// error text is shown after message 5.
TEST_F(JobDialogTest, DamagedJobTableShowsMessage5WithTheEngineText) {
    ViewerState& st = viewerState();
    const QString p = makeInstallation("p", kJobs, {});
    QFile db(p + "Data/job.db");
    ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
    db.write(QByteArray(300, '\x07'));
    db.close();
    st.MachineNames = {"Press"};
    st.MachinePaths = {p};
    // No installation is selected at start, so the broken table is read only once the combo is
    // activated below.
    st.SelectedMachine = -1;
    auto d = openDialog();
    d->cbMac->setCurrentIndex(0);
    emit d->cbMac->activated(0);
    const QStringList errors = takeShownTexts();
    ASSERT_EQ(errors.size(), 1);
    // Message 5 comes first, then a blank line, then the engine's text, which names the file.
    EXPECT_TRUE(errors[0].startsWith("No job data\n\n")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("job.db", Qt::CaseInsensitive)) << errors[0].toStdString();
    EXPECT_FALSE(d->btOk->isEnabled());
    EXPECT_TRUE(d->dbGrid->isHidden());
}

// The numbers of the rows the grid shows, top to bottom.
QList<int> shownNumbers(const TfrJob& d) {
    QList<int> numbers;
    // Reads the grid's own model, which is filtered, not DS1; column 0 holds the job number.
    const QAbstractItemModel* shown = d.dbGrid->model();
    for (int r = 0; r < shown->rowCount(); ++r)
        numbers << shown->index(r, 0).data().toInt();
    return numbers;
}

TEST_F(JobDialogTest, FilterNarrowsByNumberNameOrCodeKeepingNewestFirst) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Press"};
    st.MachinePaths = {makeInstallation("p", kJobs, {"A17"})};
    st.SelectedMachine = 0;
    st.SelectedJobNr = 10;
    auto d = openDialog();
    struct Case {
        const char* text;
        QList<int> shown;
        int current;  // -1: no row, OK disabled
    } cases[] = {
        {"1", {18, 17, 10}, 10},  // numbers and codes; the current job stays current
        {"BRO", {17}, 17},        // part of a name, any case
        {"a5", {5}, 5},           // the code alone
        {" 18 ", {18}, 18},      {"nothing", {}, -1}, {"", {18, 17, 10, 5}, 18},
    };
    for (const Case& c : cases) {
        d->edFilter->setText(c.text);
        EXPECT_EQ(shownNumbers(*d), c.shown) << c.text;
        EXPECT_EQ(nrOfCurrentRow(*d), c.current) << c.text;
        EXPECT_EQ(d->btOk->isEnabled(), c.current >= 0) << c.text;
    }
    // With only Brochure left, OK opens job 17 from the filtered view.
    d->edFilter->setText("brochure");
    d->btOkClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(st.JobNr, 17);
}

TEST_F(JobDialogTest, RowTooltipShowsStartAndEndAndTabLeavesTheGrid) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Press"};
    st.MachinePaths = {makeInstallation("p", kJobs, {})};
    st.SelectedMachine = 0;
    st.SelectedJobNr = -1;
    auto d = openDialog();
    // Row 1, column 2 is job 17, which starts two days after the base date at 9:00 and ends a day
    // later.
    const QString tip = d->dbGrid->model()->index(1, 2).data(Qt::ToolTipRole).toString();
    // The expected text is built with the test's default locale, matching the dialog's short date
    // and time formats.
    const QLocale locale;
    EXPECT_EQ(tip, "Start: " + locale.toString(QDate(2026, 3, 3), QLocale::ShortFormat) + " " +
                       locale.toString(QTime(9, 0), QLocale::ShortFormat) +
                       "\nEnd: " + locale.toString(QDate(2026, 3, 4), QLocale::ShortFormat));

    // The dialog must be shown so that focus changes take effect.
    d->show();
    d->dbGrid->setFocus();
    d->dbGrid->setCurrentIndex(d->dbGrid->model()->index(0, 0));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(d->dbGrid, &tab);
    EXPECT_EQ(d->focusWidget(), d->btOk);
    // Tab leaves the grid for the OK button instead of moving to the next cell.
    EXPECT_EQ(d->dbGrid->currentIndex().column(), 0) << "Tab did not move within the grid";
}

}  // namespace

namespace {

TEST_F(JobDialogTest, JobListHasTheFocusAndHomeEndReachTheFirstAndLastJob) {
    ViewerState& st = viewerState();
    st.MachineNames = {"Press", "Other"};
    // A second installation exists so that a key reaching the combo could change its index, which
    // the last check rules out.
    st.MachinePaths = {makeInstallation("p", kJobs, {}), makeInstallation("q", kJobs, {})};
    st.SelectedMachine = 0;
    st.SelectedJobNr = 17;
    auto d = openDialog();
    d->show();
    EXPECT_EQ(d->focusWidget(), d->dbGrid);

    // Sends one key to the grid and returns the job number that is then current.
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(d->dbGrid, &event);
        return nrOfCurrentRow(*d);
    };
    EXPECT_EQ(press(Qt::Key_End), 5);    // the oldest job
    EXPECT_EQ(press(Qt::Key_Home), 18);  // the newest job
    EXPECT_EQ(press(Qt::Key_Down), 17);
    EXPECT_EQ(d->cbMac->currentIndex(), 0) << "a key switched the installation";
}

}  // namespace
