// The print command on the real windows of a main window, printing into PDF files instead
// of asking for a printer.

#include "app/print_report.h"

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "jobdata/window_refs.h"
#include "output/job_report.h"
#include "platform/emf/metafile.h"
#include "settings/viewer_state.h"
#include "views/alarm_window.h"
#include "views/field_selection_dialog.h"
#include "views/strip_window.h"
#include "views/trend_window.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "charts/alarm_chart.h"
#include "charts/swatch.h"
#include "charts/trend_chart.h"
#include "demo_main_window.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"
#include "views/trend_test_job.h"

#include <memory>

#include "support/file_bytes.h"
#include "support/pdf_file.h"

namespace {

// Lists the report picture files still on disk, the chart picture first and then the strip
// pictures in the order of report::kStripPictureFiles. Every test below expects this list to be
// empty after a print, so any name in it is a picture that a print left behind.
QStringList pictureFilesLeft() {
    QStringList left;
    if (QFile::exists(report::picturePath(report::kChartPictureFile)))
        left << report::kChartPictureFile;
    for (const char* name : report::kStripPictureFiles) {
        if (QFile::exists(report::picturePath(name)))
            left << name;
    }
    return left;
}

// Demo job 3 (four strips of 64 fields) in a main window with the real command bodies.
class PrintReportTest : public ::testing::Test {
protected:
    // The demo main window is opened on job 3 before the header and field lists are filled.
    // Picture files are deleted before each test, so pictureFilesLeft reports only what that
    // test's own prints leave.
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        window = openDemoMainWindow(3);
        window->refreshJobHeader();
        frDisplays->FillFieldLists();
        report::DeletePictureFiles();
        // The chooser stands in for the printer dialog. It counts each call in dialogs, points the
        // printer at a PDF in the temporary folder and answers with accept, so setting accept to
        // false acts as a cancelled dialog.
        setPrinterChooser([this](QPrinter& printer, QWidget*) {
            ++dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath());
            return accept;
        });
    }
    // The chooser is cleared first, then the window is destroyed and the dispatcher reset. Any
    // message text still queued fails the test, so each test must take the messages it expects.
    void TearDown() override {
        setPrinterChooser({});
        window.reset();
        resetDispatcher();
        EXPECT_TRUE(takeShownTexts().isEmpty());
    }

    // Every print in a test writes this one file, so tests remove it before a print and a page
    // count reads only the latest print.
    QString pdfPath() const { return out.filePath(QStringLiteral("report.pdf")); }

    // Switches on strip s alone with field 1 checked.
    void selectStrip(int s) {
        // Starts from the dialog's current selection so its other settings stay, then clears all
        // strip and field flags. s counts from 1, so strip 2 sets StripChecked[1] and
        // FieldChecked[1][0].
        FieldSelection sel = frDisplays->selection();
        sel.StripChecked = {};
        sel.StripChecked[std::size_t(s - 1)] = true;
        sel.FieldChecked = {};
        sel.FieldChecked[std::size_t(s - 1)][0] = true;
        frDisplays->setSelection(sel);
    }

    // The last child window of class T, made the active one.
    template <class T>
    T* activate() {
        // Walks the windows in creation order and overwrites found at each match, making each
        // match active in turn. The newest window of class T ends up both returned and active;
        // null is returned when no child window holds a T.
        T* found = nullptr;
        for (QMdiSubWindow* w : window->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* content = qobject_cast<T*>(w->widget())) {
                found = content;
                window->mdiArea()->setActiveSubWindow(w);
            }
        }
        return found;
    }

    // A strip window of strip 2 whose strip has fieldCount fields.
    TfrStrip* openStrip(int fieldCount) {
        // FieldCountArr counts from 0, so index 1 is strip 2. The count is set before the command
        // runs, so the new strip window is built with that many fields.
        viewerState().FieldCountArr[1] = std::uint8_t(fieldCount);
        selectStrip(2);
        ExecuteCommand(kCmdStrip, 1);
        return activate<TfrStrip>();
    }

    QTemporaryDir out;
    ProgramFolder program;
    std::unique_ptr<TfrMain> window;
    // The chooser's answer: true prints, false cancels.
    bool accept = true;
    // How many times the chooser was called.
    int dialogs = 0;
};

}  // namespace

TEST_F(PrintReportTest, ChartWindowPrintsOnePageTitledWithItsCaptionAndLeavesNoPicture) {
    selectStrip(1);
    ExecuteCommand(kCmdTrend, 1);
    ExecuteCommand(kCmdAlarm, kDensityAlarmKind);
    for (const bool trend : {true, false}) {
        QWidget* printed = trend ? static_cast<QWidget*>(activate<TfrTrend>())
                                 : static_cast<QWidget*>(activate<TfrAlarm>());
        ASSERT_NE(printed, nullptr);
        QWidget* chart = trend ? static_cast<QWidget*>(static_cast<TfrTrend*>(printed)->Chart)
                               : static_cast<QWidget*>(static_cast<TfrAlarm*>(printed)->Chart);
        // Taken before printing; the last check requires the chart to be back at this size after
        // the print.
        const QSize onScreen = chart->size();
        QFile::remove(pdfPath());

        window->Print1Click();

        // The << trend part names the case that failed, true for the trend window and false for
        // the alarm window.
        EXPECT_EQ(pdfPageCount(pdfPath()), 1) << trend;
        const QStringList lines = pdfLines(pdfPath());
        ASSERT_GE(lines.size(), 3) << trend;
        EXPECT_EQ(lines[0].toStdString(), "Machine: Demo");
        EXPECT_EQ(lines[1], "Job: " + viewerState().JobName);
        EXPECT_EQ(lines[2].toStdString(), printed->windowTitle().toStdString());
        EXPECT_TRUE(pictureFilesLeft().isEmpty()) << pictureFilesLeft().join(' ').toStdString();
        EXPECT_EQ(chart->size(), onScreen);
    }
}

TEST_F(PrintReportTest, StripPrintsItsOwnPicturesEvenOverAStaleChartPicture) {
    // (fields, pages): page 2 appears from the fourth picture (field 40) on.
    for (const auto& [fields, pages] : {std::pair{13, 1}, std::pair{40, 2}}) {
        // An earlier print that stopped before its report left its chart picture behind.
        QImage stale(800, 500, QImage::Format_RGB32);
        // A red chart picture is saved before each print. The strip print must print its own strip
        // pictures instead of this file, and the empty pictureFilesLeft afterwards shows that this
        // picture is removed as well.
        stale.fill(Qt::red);
        report::SaveGraphicAsMetafile(report::picturePath(report::kChartPictureFile), stale);
        ASSERT_NE(openStrip(fields), nullptr);
        QFile::remove(pdfPath());

        window->Print1Click();

        EXPECT_EQ(pdfPageCount(pdfPath()), pages) << fields;
        EXPECT_EQ(pdfLines(pdfPath()).value(2).toStdString(), "Strip 2") << fields;
        EXPECT_TRUE(pictureFilesLeft().isEmpty()) << pictureFilesLeft().join(' ').toStdString();
        // Closes the strip windows between cases and lets the closes run, so openStrip's activate
        // finds only the new case's window.
        window->mdiArea()->closeAllSubWindows();
        ProcessPendingMessages();
    }
}

TEST_F(PrintReportTest, CancelledDialogOrNoActiveWindowWritesNothing) {
    // With no active child window the print returns before it asks for a printer, so the chooser
    // is never called.
    window->Print1Click();  // no child window: no dialog either
    EXPECT_EQ(dialogs, 0);

    // From here on every chooser call counts as a cancel. The trend print and the strip print each
    // ask once, which gives 2 calls, and neither may leave a PDF or a picture behind.
    accept = false;
    selectStrip(1);
    ExecuteCommand(kCmdTrend, 1);
    ASSERT_NE(activate<TfrTrend>(), nullptr);
    window->Print1Click();
    ASSERT_NE(openStrip(20), nullptr);
    window->Print1Click();
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(QFile::exists(pdfPath()));
    EXPECT_TRUE(pictureFilesLeft().isEmpty()) << pictureFilesLeft().join(' ').toStdString();
}

TEST_F(PrintReportTest, PrintToFileRefusesTheOpenJobsTablesAndAsksAgain) {
    const ViewerState& state = viewerState();
    const QString installation = state.MachinePaths.at(state.CurrentMachine);
    const QStringList refused = {installation + QStringLiteral("/Data/report.pdf"),
                                 state.JobDataPath + QStringLiteral("Meas/report.pdf")};
    const QStringList before = folderListing(installation) + folderListing(state.JobDataPath);
    // The chooser hands out the two refused paths first and then the temporary PDF. The print must
    // refuse each path, show one message naming its folder, and ask again, which makes three calls
    // in all.
    setPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // dialogs is read before it is raised, so call 0 gets the Data path, call 1 the Meas path
        // and call 2 pdfPath().
        printer.setOutputFileName(dialogs < refused.size() ? refused.at(dialogs) : pdfPath());
        ++dialogs;
        return true;
    });
    selectStrip(1);
    ExecuteCommand(kCmdTrend, 1);
    ASSERT_NE(activate<TfrTrend>(), nullptr);
    window->Print1Click();

    EXPECT_EQ(dialogs, 3);
    const QStringList shown = takeShownTexts();
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("folder Data"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("folder Meas"))) << shown[1].toStdString();
    EXPECT_EQ(pdfPageCount(pdfPath()), 1);
    // The listings must equal the ones taken before the print, so nothing was written into the
    // installation or the job data folders.
    EXPECT_EQ(folderListing(installation) + folderListing(state.JobDataPath), before);
}

TEST_F(PrintReportTest, FourteenFieldsMakeTwoPicturesOfTheFirstSize) {
    TfrStrip* strip = openStrip(14);
    ASSERT_NE(strip, nullptr);
    const QColor screen = strip->palette().color(QPalette::Window);

    // Called directly, without a print. With 14 fields it writes two pictures, both with 990 by
    // 273 bounds.
    SaveStripPictures(*strip);

    EXPECT_EQ(pictureFilesLeft(), (QStringList{"Strip11.emf", "Strip12.emf"}));
    for (const char* name : {"Strip11.emf", "Strip12.emf"}) {
        const emf::Metafile picture = emf::Metafile::fromFile(report::picturePath(name));
        EXPECT_EQ(picture.header().bounds.size(), QSize(990, 273)) << name;
    }
    // The print image now holds the second picture: field 14 at the left, white beyond.
    const QImage image = strip->prtBitmap.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(990, 273));
    // Field 14's patch is placed just after the title column. Its middle row must carry some
    // non-white pixels, and everything to its right, sampled every 7 pixels across and every 5
    // down, must be white.
    const QRect field14 = strip_geometry::patchRect(strip_geometry::kTitleWidth);
    int inked = 0;
    for (int x = field14.left() + 2; x < field14.right() - 1; ++x) {
        inked += image.pixelColor(x, field14.center().y()) != QColor(Qt::white);
    }
    EXPECT_GT(inked, 0);
    for (int x = field14.right() + 2; x < image.width(); x += 7) {
        for (int y = 0; y < image.height(); y += 5) {
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
        }
    }
    // Drawing the pictures must not leave the window's palette changed from the screen colour
    // taken before.
    EXPECT_EQ(strip->palette().color(QPalette::Window), screen);
    // No print ran here to remove the pictures, so the test deletes them itself.
    report::DeletePictureFiles();
}
