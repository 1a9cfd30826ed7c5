// The chart's axis labels in the user's locale: values and shares with the locale's
// separators, lengths as plain whole numbers.
#include "charts/paged_chart.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Sets the process-wide default locale for as long as the object lives and restores the earlier
// default in the destructor, so one case's locale cannot leak into the next case or test.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_old); }

private:
    // Default-constructed before the constructor body runs, so it captures the default locale as
    // it was before setDefault.
    QLocale m_old;
};

TEST(AxisLabels, FollowTheLocaleExceptThePlainLengths) {
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* density;
        const char* percent;
        const char* length;
    };
    // Density keeps two decimals (1234.567 gives 1234.57), percent none (1234.6 gives 1235);
    // lengths are rounded (12345.6 gives 12346) with no group separator in any locale.
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, "1,234.57", "1,235%", "12346"},
        {QLocale::German, QLocale::Germany, "1.234,57", "1.235%", "12346"},
        {QLocale::French, QLocale::France, "1\u202f234,57", "1\u202f235%", "12346"},
    };
    for (const Case& c : cases) {
        const DefaultLocale locale(QLocale(c.language, c.territory));
        // QLocale() now reads the default just set, so a failure names the locale of its case.
        SCOPED_TRACE(QLocale().name().toStdString());
        EXPECT_EQ(densityLabel(1234.567), QString::fromUtf8(c.density));
        EXPECT_EQ(percentLabel(1234.6), QString::fromUtf8(c.percent));
        EXPECT_EQ(lengthLabel(12345.6), QString::fromUtf8(c.length));
    }
}

}  // namespace
