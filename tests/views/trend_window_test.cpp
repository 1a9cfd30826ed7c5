// The trend window on demo jobs and on small tables of its own: the refusals of LoadTrend,
// what a loaded window shows, zooming by each window's own mode and point count, paging
// with the scroll bar and the read-out of the point under the mouse.

#include "views/trend_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "charts/swatch.h"
#include "charts/trend_chart.h"
#include "figures/length_at_sheet.h"
#include "settings/language.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"
#include "views/trend_test_job.h"

using trend_test::Row;

namespace {

class TrendWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        trend_test::loadEnglish();
        viewerState().HalftoneBitmap = buildHalftoneBitmap();
    }
    void TearDown() override { EXPECT_TRUE(takeShownTexts().isEmpty()); }

    std::unique_ptr<TfrTrend> load(int strip, int field, int expected = 0) {
        auto w = std::make_unique<TfrTrend>();
        w->StripNo = strip;
        w->FieldNo = field;
        EXPECT_EQ(w->LoadTrend(), expected) << "strip " << strip << " field " << field;
        return w;
    }

    ProgramFolder program;
};

}  // namespace

TEST_F(TrendWindowTest, RefusalsShowNoMessageAndKeepTheChartHidden) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int strip, field, expected;
    };
    const trend_test::OwnRowsJob noRif({{1, 1, 100, 150, 145, 5, 10}}, /*withRif=*/false);
    const Case cases[] = {
        {"no strip", [] { trend_test::openJob(trend_test::demoFolder(), 1); }, 0, 1, 1},
        {"no field", [] { trend_test::openJob(trend_test::demoFolder(), 1); }, 1, 0, 1},
        // Job 1 has two strips: strip 3 has no rows.
        {"no rows", [] { trend_test::openJob(trend_test::demoFolder(), 1); }, 3, 1, 1},
        {"no job", [] {}, 1, 1, 2},
        {"job row missing",
         [] {
             trend_test::openJob(trend_test::demoFolder(), 1);
             viewerState().JobNr = 999;
         },
         1, 1, 3},
        {"no rif", [&noRif] { trend_test::openJob(noRif.folder(), 1); }, 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.restart();
        trend_test::loadEnglish();
        c.setUp();
        auto w = load(c.strip, c.field, c.expected);
        EXPECT_TRUE(w->Chart->isHidden());
        EXPECT_TRUE(w->Strip1->isHidden());
        EXPECT_EQ(w->PointCount, 0);
        EXPECT_TRUE(takeShownTexts().isEmpty());
    }
}

TEST_F(TrendWindowTest, ErrorsOfTheTableEngineReachTheCaller) {
    // Job 6 has no measurement table.
    trend_test::openJob(trend_test::demoFolder(), 6);
    TfrTrend w;
    w.StripNo = 1;
    w.FieldNo = 1;
    EXPECT_ANY_THROW(w.LoadTrend());
}

TEST_F(TrendWindowTest, LoadedSolidAndTintShowTheirSwatchLinesAndStatistics) {
    // Strip 1: field 1 a solid, field 2 its 80 % tint; two sheets, the second out of alarm.
    const trend_test::OwnRowsJob job({{1, 1, 1000, 151, 145, 5, 10},
                                      {1, 2, 1000, 60, 60, 5, 10},
                                      {1, 1, 2000, 160, 145, 5, 10},
                                      {1, 2, 2000, 60, 60, 5, 10}});
    trend_test::openJob(job.folder(), 1);
    const ViewerState& state = viewerState();
    ASSERT_EQ(state.FullField(2, 1), 1);

    auto solid = load(1, 1);
    EXPECT_EQ(solid->windowTitle(), QStringLiteral("Strip 1 Field 1"));
    EXPECT_FALSE(solid->DotAreaMode);
    EXPECT_EQ(solid->PointCount, 2);
    EXPECT_EQ(solid->JobCode, QStringLiteral("CAT0302"));
    EXPECT_FALSE(solid->Chart->isHidden());
    EXPECT_FALSE(solid->Strip1->isHidden());
    EXPECT_EQ(solid->Chart->title(), QStringLiteral("Page 1/1"));
    const TrendSeries& s = solid->series();
    ASSERT_EQ(s.pointCount(), 2u);
    EXPECT_DOUBLE_EQ(s.x[0], LengthAtSheet(1000, state.PaperLength, 0));
    EXPECT_NEAR(s.measured[1], 1.60, 1e-6);
    EXPECT_NEAR(solid->Chart->valueRange().lower, s.minimum, 1e-9);
    EXPECT_NEAR(solid->Chart->valueRange().upper, s.maximum, 1e-9);
    EXPECT_EQ(solid->lbCount->text(), QStringLiteral("2"));
    EXPECT_EQ(solid->lbOutOfAlarm->text(), QStringLiteral("50.0 %"));
    EXPECT_EQ(solid->lbMean->text(), QStringLiteral("1.56"));

    // The swatch is the strip's ink; the tint's has the pattern laid over it.
    const QImage solidSwatch = solid->Strip1->pixmap().toImage();
    EXPECT_EQ(solidSwatch.size(), QSize(81, 72));
    EXPECT_EQ(solidSwatch.pixelColor(40, 36), colorFromStripeColor(state.StripeColor(1, 1)));

    auto tint = load(1, 2);
    EXPECT_TRUE(tint->DotAreaMode);
    EXPECT_EQ(tint->PointCount, 2);
    EXPECT_EQ(tint->Strip1->pixmap().toImage(),
              fieldSwatch(state.StripeColor(1, 2), true, state.HalftoneBitmap, 81, 72)
                  .convertToFormat(tint->Strip1->pixmap().toImage().format()));
    EXPECT_TRUE(tint->lbMean->text().endsWith(QStringLiteral(" %")));
}

TEST_F(TrendWindowTest, EachWindowZoomsByItsOwnModeAndPointCount) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    // Field 1 of strip 1 is a solid, field 2 its tint.
    auto solid = load(1, 1);
    auto tint = load(1, 2);
    ASSERT_FALSE(solid->DotAreaMode);
    ASSERT_TRUE(tint->DotAreaMode);

    const double solidMax = solid->series().maximum;
    const double tintMax = tint->series().maximum;
    solid->ZoomYDownBtn->click();
    tint->ZoomYDownBtn->click();
    EXPECT_NEAR(solid->series().maximum - solidMax, solidMax < 2.4 ? 0.1 : 0.0, 1e-9);
    EXPECT_NEAR(tint->series().maximum - tintMax, 50.0, 1e-9);
    EXPECT_NEAR(tint->Chart->valueRange().upper, tint->series().maximum, 1e-9);

    // Zoom X works on each window's own point count; the other window stays as it was.
    tint->ZoomXDownBtn->click();  // already one page
    solid->ZoomXUpBtn->click();
    const int half = int(std::nearbyint(solid->PointCount / 2.0));
    EXPECT_EQ(solid->Chart->paging().pointsPerPage(), half);
    EXPECT_EQ(solid->Sb->maximum(), solid->Chart->paging().pageCount());
    EXPECT_EQ(tint->Chart->paging().pointsPerPage(), tint->PointCount);
    EXPECT_EQ(tint->Sb->maximum(), 1);
    EXPECT_EQ(solid->Chart->title(),
              QStringLiteral("Page 1/%1").arg(solid->Chart->paging().pageCount()));
}

TEST_F(TrendWindowTest, ScrollBarPagesOnlyWithinTheZoomedRange) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    auto w = load(1, 1);
    // Before the first zoom the designed range 1..100 stays, and every position shows the
    // only page.
    EXPECT_EQ(w->Sb->maximum(), 100);
    w->Sb->setValue(40);
    EXPECT_EQ(w->Chart->paging().currentPage(), 1);
    EXPECT_EQ(w->Chart->title(), QStringLiteral("Page 1/1"));

    w->ZoomXUpBtn->click();
    w->ZoomXUpBtn->click();
    const int pages = w->Chart->paging().pageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(w->Sb->maximum(), pages);
    w->Sb->setValue(2);
    EXPECT_EQ(w->Chart->title(), QStringLiteral("Page 2/%1").arg(pages));
    const auto range = w->Chart->lengthRange();
    const auto& x = w->series().x;
    const std::size_t first = w->Chart->paging().firstIndex();
    EXPECT_NEAR(range.lower, x[first], 1e-9);
    EXPECT_LT(range.upper, x.back());
}

TEST_F(TrendWindowTest, ReadOutNamesThePointUnderTheMouseOnThePageShown) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    auto w = load(1, 1);
    w->resize(597, 412);
    w->show();
    QCoreApplication::processEvents();
    w->ZoomXUpBtn->click();
    w->Sb->setValue(2);
    QCoreApplication::processEvents();

    // The left edge of the plot area reads the first point of page 2, not the last of
    // page 1.
    const QRect area = w->Chart->plotArea();
    const std::optional<std::size_t> left = w->Chart->pointAt(area.topLeft() + QPoint(1, 5));
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(*left, w->Chart->paging().firstIndex());
    const QString text = w->Chart->readOutAt(area.topLeft() + QPoint(1, 5));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Sheet: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" m\n"))) << text.toStdString();
    // Outside the plot area there is nothing to read.
    EXPECT_FALSE(w->Chart->pointAt(QPoint(1, 1)).has_value());
}

namespace {

// A key pressed in the active window, delivered as the system delivers it: to the widget
// with the focus, or to the window when nothing in it has the focus.
void pressKey(QWidget& window, int key) {
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST_F(TrendWindowTest, PageAndZoomKeysWorkWhereverTheFocusIsInTheWindow) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    auto w = load(1, 1);
    w->show();
    QApplication::setActiveWindow(w.get());
    w->Sb->setFocus();
    const int whole = w->Chart->paging().pointsPerPage();
    pressKey(*w, Qt::Key_Plus);
    pressKey(*w, Qt::Key_Plus);
    EXPECT_LT(w->Chart->paging().pointsPerPage(), whole);
    const int pages = w->Chart->paging().pageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(w->Sb->maximum(), pages);

    pressKey(*w, Qt::Key_End);
    EXPECT_EQ(w->Chart->paging().currentPage(), pages);
    pressKey(*w, Qt::Key_PageUp);
    EXPECT_EQ(w->Chart->paging().currentPage(), pages - 1);
    pressKey(*w, Qt::Key_Home);
    EXPECT_EQ(w->Chart->paging().currentPage(), 1);
    pressKey(*w, Qt::Key_PageDown);
    EXPECT_EQ(w->Chart->paging().currentPage(), 2);
    EXPECT_EQ(w->Chart->title(), QStringLiteral("Page 2/%1").arg(pages));

    const int zoomed = w->Chart->paging().pointsPerPage();
    pressKey(*w, Qt::Key_Minus);
    EXPECT_GT(w->Chart->paging().pointsPerPage(), zoomed);
}

}  // namespace

namespace {

// Every text of the panel shows whole in each language: on one line as wide as it needs, or
// wrapped onto as many lines as it needs.
TEST_F(TrendWindowTest, PanelTextsAreWholeInEveryLanguage) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    // The desktop's font as many users have it, larger than the one the panel was drawn for.
    const QFont oldFont = QApplication::font();
    QFont desktop = oldFont;
    desktop.setPointSizeF(11);
    QApplication::setFont(desktop);
    for (int languageNr = 1; languageNr <= kLanguageCount; ++languageNr) {
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"),
                                     languageNr));
        auto w = load(1, 2);
        w->resize(300, 600);
        w->show();
        QApplication::processEvents();
        for (const QLabel* label : w->pn1->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const std::string where =
                label->text().toStdString() + " in language " + std::to_string(languageNr);
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << where;
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width()) << where;
            }
            for (const QPushButton* button : w->pn1->findChildren<QPushButton*>()) {
                EXPECT_FALSE(
                    button->isVisible() &&
                    QRect(button->mapTo(w->pn1, QPoint(0, 0)), button->size())
                        .intersects(QRect(label->mapTo(w->pn1, QPoint(0, 0)),
                                          QSize(label->sizeHint().width(), label->height()))))
                    << where << " runs under " << button->objectName().toStdString();
            }
        }
    }
    QApplication::setFont(oldFont);
    trend_test::loadEnglish();
}

}  // namespace
