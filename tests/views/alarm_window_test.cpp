// The alarm window: the messages of a job it cannot show (the window stays with its chart
// hidden), a loaded run with its verdict and steps, each window's own zoom, and the
// read-out of a scan.

#include "views/alarm_window.h"
#include "settings/language.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

#include "charts/alarm_chart.h"
#include "figures/length_at_sheet.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"
#include "views/trend_test_job.h"

namespace {

// Each test gets a fresh program folder and English texts; TearDown also fails a test that left
// any shown message untaken.
class AlarmWindowTest : public ::testing::Test {
protected:
    void SetUp() override { trend_test::loadEnglish(); }
    void TearDown() override { EXPECT_TRUE(takeShownTexts().isEmpty()); }

    ProgramFolder program;
};

// Job 1, strip 1: field 1 a solid, field 2 its tint (solid 1), field 4 a solid. Scan 1 has
// solid field 4 out of alarm, scan 2 is inside everywhere.
const std::vector<trend_test::Row> kTwoScans = {
    {1, 1, 100, 150, 150, 5, 10}, {1, 2, 100, 60, 60, 5, 10}, {1, 4, 100, 170, 150, 5, 10},
    {1, 1, 200, 151, 150, 5, 10}, {1, 2, 200, 90, 60, 5, 10}, {1, 4, 200, 152, 150, 5, 10},
    {1, 1, 300, 152, 150, 5, 10}, {1, 2, 300, 61, 60, 5, 10}, {1, 4, 300, 150, 150, 5, 10},
};

}  // namespace

// Each case must still open the window with its chart hidden, "?" as verdict and the requested
// alarm kind kept; "no job" expects no message at all.
TEST_F(AlarmWindowTest, AJobItCannotShowLeavesTheWindowWithAMessageAndAHiddenChart) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<ShownMessage> expected;
    };
    // noRif writes the kTwoScans rows without the rif data; noReference has references of 0 and -3
    // in its only two rows.
    const trend_test::OwnRowsJob noRif(kTwoScans, /*withRif=*/false);
    const trend_test::OwnRowsJob noReference(
        {{1, 1, 100, 150, 0, 5, 10}, {1, 4, 200, 150, -3, 5, 10}});
    const Case cases[] = {
        {"no job", [] {}, {}},
        {"job row missing",
         [] {
             trend_test::openJob(trend_test::demoFolder(), 1);
             // A job number the opened demo has no row for, which gives the "4711 LAVORO NON
             // PRESENTE!" warning.
             viewerState().JobNr = 4711;
         },
         {{MessageIcon::Warning, QStringLiteral("4711 LAVORO NON PRESENTE!")}}},
        {"no rif",
         [&noRif] { trend_test::openJob(noRif.folder(), 1); },
         {{MessageIcon::Error, QStringLiteral("ERROR VERSION DB!!")}}},
        {"no row with a reference",
         [&noReference] { trend_test::openJob(noReference.folder(), 1); },
         {{MessageIcon::Warning, LanguageText(18)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restart and English again before each setup, so no job or language of the previous case
        // remains.
        program.restart();
        trend_test::loadEnglish();
        c.setUp();
        TfrAlarm w;
        w.ShowAlarms(kDensityAlarm);
        const std::vector<ShownMessage> shown = takeShownMessages();
        // ASSERT ends the whole test, not only this case, so the loop below never indexes past
        // expected.
        ASSERT_EQ(shown.size(), c.expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].icon, c.expected[i].icon);
            EXPECT_EQ(shown[i].text, c.expected[i].text);
        }
        EXPECT_TRUE(w.Chart->isHidden());
        EXPECT_EQ(w.lbPass->text(), QStringLiteral("?"));
        EXPECT_EQ(w.AlarmKind, kDensityAlarm);
    }
}

TEST_F(AlarmWindowTest, LoadedRunShowsOneStepPerScanAndTheLastScansVerdict) {
    const trend_test::OwnRowsJob job(kTwoScans);
    trend_test::openJob(job.folder(), 1);
    const ViewerState& state = viewerState();
    // The x of a sheet on the chart, rounded to a whole number as the series values are compared.
    const auto at = [&state](int sheet) {
        return std::nearbyint(LengthAtSheet(sheet, state.PaperLength, state.UnitLength));
    };

    TfrAlarm density;
    density.ShowAlarms(kDensityAlarm);
    EXPECT_FALSE(density.Chart->isHidden());
    EXPECT_EQ(density.lbPass->text(), LanguageText(10));
    EXPECT_EQ(density.Chart->axisTitle(), LanguageText(2005));
    const AlarmSeries& d = density.series();
    // Framing at the first and last sheet, then the three scans of the solids 1 and 4.
    EXPECT_EQ(d.x, (std::vector<double>{at(100), at(100), at(200), at(300), at(300)}));
    // Index 1 is the scan at sheet 100: field 4 measured 170 against reference 150, and 20 >=
    // alarm 10, so it is marked out; the other scans stay within 10.
    EXPECT_EQ(d.height, (std::vector<double>{0, 1, 0, 0, 0}));
    // Two framing points plus three scans.
    EXPECT_EQ(density.PointCount, 5);
    EXPECT_TRUE(density.pointReadOut(1).contains(QStringLiteral("Strip 1 Field 4")))
        << density.pointReadOut(1).toStdString();

    // The tint of the second scan is out, and its last scan is inside again.
    TfrAlarm dotArea;
    dotArea.ShowAlarms(kDotAreaAlarm);
    EXPECT_EQ(dotArea.lbPass->text(), LanguageText(10));
    // Field 2 at sheet 200 reads 90 against 60, 30 beyond alarm 10, so index 2 is out; at sheet
    // 300 it reads 61, so the verdict is still text 10.
    EXPECT_EQ(dotArea.series().height, (std::vector<double>{0, 0, 1, 0, 0}));

    // Zooming one window leaves the other as it was.
    density.Button2->click();
    // Five points at two per page make three pages, so the scroll bar's maximum is 3 and the title
    // shows the first of them.
    EXPECT_EQ(density.Chart->paging().pointsPerPage(), 2);
    EXPECT_EQ(density.Sb->maximum(), 3);
    EXPECT_EQ(density.Chart->title(), QStringLiteral("Page 1/3"));
    EXPECT_EQ(dotArea.Chart->paging().pointsPerPage(), 5);
    // Zooming out steps 2, 4, then 5 per page; at 5 all points fit on one page and the maximum
    // drops to 1.
    density.Button3->click();
    EXPECT_EQ(density.Chart->paging().pointsPerPage(), 4);
    density.Button3->click();
    EXPECT_EQ(density.Chart->paging().pointsPerPage(), 5);
    EXPECT_EQ(density.Sb->maximum(), 1);
}

TEST_F(AlarmWindowTest, FailedLastScanShowsTheFailedVerdict) {
    std::vector<trend_test::Row> rows = kTwoScans;
    rows.push_back({1, 1, 400, 140, 150, 5, 10});  // |140 - 150| >= 10: out
    // Field 4 stays at its reference, so only field 1 (10 below 150) fails the last scan and turns
    // the verdict to text 11.
    rows.push_back({1, 4, 400, 150, 150, 5, 10});
    const trend_test::OwnRowsJob job(rows);
    trend_test::openJob(job.folder(), 1);
    TfrAlarm w;
    w.ShowAlarms(kDensityAlarm);
    EXPECT_FALSE(w.ScanPassed);
    EXPECT_EQ(w.lbPass->text(), LanguageText(11));
}

// Uses language 4 of the shipped file and frees the table afterwards, so later tests start without
// it.
TEST(AlarmWindowTexts, StatusTitleComesFromTheLanguageFile) {
    ASSERT_TRUE(LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"), 4));
    TfrAlarm w;
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("\xC3\x89tat"));
    FreeLanguageTable(true);
}

TEST_F(AlarmWindowTest, PageAndZoomKeysWorkAsInTheTrendWindow) {
    const trend_test::OwnRowsJob job(kTwoScans);
    trend_test::openJob(job.folder(), 1);
    TfrAlarm density;
    density.ShowAlarms(kDensityAlarm);
    density.show();
    // The window is made active and the chart focused; press sends to the focus widget, or to the
    // window when none has focus, as real key presses would arrive.
    QApplication::setActiveWindow(&density);
    density.Chart->setFocus();
    const auto press = [&density](int key) {
        QWidget* target = density.focusWidget() != nullptr ? density.focusWidget() : &density;
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // Plus zooms as Button2 does; End, PageUp and Home then move to the last, previous and first
    // page.
    press(Qt::Key_Plus);
    EXPECT_EQ(density.Chart->paging().pointsPerPage(), 2);
    EXPECT_EQ(density.Sb->maximum(), 3);
    press(Qt::Key_End);
    EXPECT_EQ(density.Chart->title(), QStringLiteral("Page 3/3"));
    press(Qt::Key_PageUp);
    EXPECT_EQ(density.Chart->title(), QStringLiteral("Page 2/3"));
    press(Qt::Key_Home);
    EXPECT_EQ(density.Chart->title(), QStringLiteral("Page 1/3"));
    press(Qt::Key_Minus);
    EXPECT_EQ(density.Chart->paging().pointsPerPage(), 4);
}
