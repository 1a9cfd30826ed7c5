// The texts the views put on their panels read on a light and on a dark palette: each text
// against what it stands on has a contrast of at least 4.5 : 1, measured from the widgets'
// own colours.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>

#include "support/program_folder.h"
#include "support/shown_messages.h"
#include "views/alarm_window.h"
#include "views/strip_window.h"
#include "views/trend_test_job.h"
#include "views/trend_window.h"

namespace {

// Relative luminance of an sRGB colour.
double luminance(const QColor& colour) {
    // Turns one 8-bit channel into linear light: a straight line below the threshold, a power
    // curve above it. For example, 128 gives c ≈ 0.502, and the curve gives about 0.216.
    const auto linear = [](int c8) {
        const double c = c8 / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Converts to RGB first so that colours held in another spec are still read as red, green and
    // blue channels.
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// Puts the lighter luminance over the darker, so the order of the arguments does not matter. Black
// on white gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double contrast(const QColor& a, const QColor& b) {
    const double hi = std::max(luminance(a), luminance(b));
    const double lo = std::min(luminance(a), luminance(b));
    return (hi + 0.05) / (lo + 0.05);
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    for (const auto role : {QPalette::Window, QPalette::Button})
        p.setColor(role, window);
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, window);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// A label's text against the panel it stands on.
void expectReadable(const QLabel* label) {
    // The text colour comes from the label's own foreground role, but the ground comes from the
    // parent's Window colour, since the label stands on its parent panel.
    const QColor text = label->palette().color(label->foregroundRole());
    const QColor ground = label->parentWidget()->palette().color(QPalette::Window);
    EXPECT_GE(contrast(text, ground), 4.5)
        << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\" "
        << text.name().toStdString() << " on " << ground.name().toStdString();
}

class PaletteTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        trend_test::loadEnglish();
        m_old = QApplication::palette();
        // Parameter true gives the dark palette, false the style's standard light palette; the
        // palette in force before is kept in m_old so TearDown can put it back for the next test.
        QApplication::setPalette(GetParam() ? darkPalette()
                                            : QApplication::style()->standardPalette());
    }
    void TearDown() override {
        QApplication::setPalette(m_old);
        takeShownTexts();
    }

    ProgramFolder program;

private:
    QPalette m_old;
};

TEST_P(PaletteTest, StripFiguresAndRowTitles) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    TfrStrip w;
    w.ShowStrip(1);
    // Each row title is checked, then the strip's paint style, whose text is drawn into the
    // picture rather than shown by a widget.
    for (const QLabel* title : w.lb)
        expectReadable(title);
    const StripPaintStyle style = w.paintStyle();
    EXPECT_GE(contrast(style.text, style.background), 4.5);
}

TEST_P(PaletteTest, TrendStatistics) {
    trend_test::openJob(trend_test::demoFolder(), 3);
    TfrTrend w;
    w.StripNo = 1;
    w.FieldNo = 1;
    ASSERT_EQ(w.LoadTrend(), 0);
    const QList<QLabel*> labels = w.gbStatistics->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels)
        expectReadable(label);
}

TEST_P(PaletteTest, AlarmVerdictPassedAndFailed) {
    // Scan 2 of the first job has field 4 out of alarm (|170 - 150| >= 10) or inside.
    for (const int last : {150, 170}) {
        // Sheets 100 and 200 make two scans, and only field 4 of the last scan varies. Its value
        // 150 equals rif, so the scan passes; 170 fails. Both verdicts are checked for
        // readability.
        const trend_test::OwnRowsJob job({{1, 1, 100, 150, 150, 5, 10},
                                          {1, 4, 100, 150, 150, 5, 10},
                                          {1, 1, 200, 150, 150, 5, 10},
                                          {1, 4, 200, last, 150, 5, 10}});
        trend_test::openJob(job.folder(), 1);
        TfrAlarm w;
        w.ShowAlarms(kDensityAlarm);
        ASSERT_EQ(w.ScanPassed, last == 150);
        expectReadable(w.Label1);
        expectReadable(w.lbPass);
    }
}

// Bool() yields false, then true, and the name generator labels these instances Light and Dark.
INSTANTIATE_TEST_SUITE_P(LightAndDark, PaletteTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
