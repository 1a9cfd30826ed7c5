#include "figures/trend_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "figures/length_at_sheet.h"
#include "figures/rounding.h"
#include "support/same_series.h"

namespace {

MeasurementRow row(std::int32_t sheet, std::int32_t rif, std::int32_t meas, std::int32_t prealarm,
                   std::int32_t alarm) {
    MeasurementRow r;
    r.sheet = sheet;
    r.rif = rif;
    r.meas = meas;
    r.prealarm = prealarm;
    r.alarm = alarm;
    return r;
}

MeasurementRow solidRow(std::int32_t rif, std::int32_t meas) {
    return row(0, rif, meas, 0, 0);
}

TrendInput densityInput(std::vector<MeasurementRow> rows) {
    TrendInput in;
    in.rows = std::move(rows);
    in.field = 5;
    in.solidNo = 5;
    in.paperLength = 5000;
    return in;
}

TrendInput tintInput(std::int32_t field, std::int32_t solidNo, std::vector<MeasurementRow> rows,
                     std::vector<MeasurementRow> solidRows) {
    TrendInput in = densityInput(std::move(rows));
    in.dotAreaMode = true;
    in.field = field;
    in.solidNo = solidNo;
    in.solidRows = std::move(solidRows);
    return in;
}

}  // namespace

TEST(LengthAtSheet, MetresFeetAndNoOverflow) {
    EXPECT_DOUBLE_EQ(LengthAtSheet(1000, 5000, 0), 500);
    EXPECT_DOUBLE_EQ(LengthAtSheet(1000, 5000, 1), 1640.42);
    EXPECT_DOUBLE_EQ(LengthAtSheet(1000, 5000, 7), 1640.42);  // any unit but 0 is feet
    // 2,000,000 sheets of 2 m: the product 4e10 does not fit 32 bits.
    EXPECT_DOUBLE_EQ(LengthAtSheet(2000000, 20000, 0), 4000000);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value, want;
    } cases[] = {{42.5, 42}, {43.5, 44}, {42.4999, 42}, {42.5001, 43}, {-2.5, -2},
                 {-3.5, -4}, {0.5, 0},   {1.5, 2},      {77.33, 77},   {-0.2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.value), c.want) << c.value;
    }
}

TEST(TrendSeries, DensityExampleKeepsRifAndMeasSinglePrecision) {
    const TrendSeries s = FillTrendSeries(densityInput({row(1000, 145, 151, 5, 10)}));
    ASSERT_EQ(s.pointCount(), 1u);
    EXPECT_FALSE(s.dotAreaMode);
    EXPECT_DOUBLE_EQ(s.x[0], 500);
    // 1.51 and 1.45 as single-precision values, widened: not the nearest doubles.
    EXPECT_EQ(s.measured[0], double(1.51f));
    EXPECT_NE(s.measured[0], 1.51);
    EXPECT_EQ(s.reference[0], double(1.45f));
    // The tolerances are added in double to the single-precision reference.
    EXPECT_EQ(s.upperWarning[0], double(1.45f) + 0.05);
    EXPECT_EQ(s.lowerWarning[0], double(1.45f) - 0.05);
    EXPECT_EQ(s.upperAlarm[0], double(1.45f) + 0.10);
    EXPECT_EQ(s.lowerAlarm[0], double(1.45f) - 0.10);
    EXPECT_NEAR(s.upperWarning[0], 1.50, 1e-6);
    EXPECT_NEAR(s.lowerAlarm[0], 1.35, 1e-6);
    // Range: alarm band +- 0.02.
    EXPECT_NEAR(s.minimum, 1.33, 1e-6);
    EXPECT_NEAR(s.maximum, 1.57, 1e-6);
}

TEST(TrendSeries, ValueRangeWidensForMeasurementsOutsideTheBand) {
    const struct {
        const char* name;
        std::vector<std::int32_t> meas;
        double minimum, maximum;
    } cases[] = {
        {"inside", {140, 150}, 1.33, 1.57},
        {"above", {140, 160}, 1.33, 1.62},
        {"below", {120, 150}, 1.18, 1.57},
        {"out of alarm but inside the range", {134, 156}, 1.33, 1.57},
    };
    for (const auto& c : cases) {
        std::vector<MeasurementRow> rows;
        for (std::int32_t m : c.meas) {
            rows.push_back(row(100 + std::int32_t(rows.size()), 145, m, 5, 10));
        }
        const TrendSeries s = FillTrendSeries(densityInput(rows));
        EXPECT_NEAR(s.minimum, c.minimum, 1e-6) << c.name;
        EXPECT_NEAR(s.maximum, c.maximum, 1e-6) << c.name;
    }
}

TEST(TrendSeries, DotAreaExampleMirrorsTheLowerLines) {
    // Tint rif 60 of a solid with rif 150: R = 77.33 -> 77, W = DotArea(0.65, 1.5) = 80.15
    // -> 80, A = DotArea(0.70, 1.5) = 82.66 -> 83; the lower lines 2R - W and 2R - A.
    const TrendSeries s =
        FillTrendSeries(tintInput(7, 3, {row(1000, 60, 60, 5, 10)}, {solidRow(150, 150)}));
    ASSERT_EQ(s.pointCount(), 1u);
    EXPECT_TRUE(s.dotAreaMode);
    EXPECT_EQ(s.reference[0], 77);
    EXPECT_EQ(s.measured[0], 77);
    EXPECT_EQ(s.upperWarning[0], 80);
    EXPECT_EQ(s.lowerWarning[0], 74);
    EXPECT_EQ(s.upperAlarm[0], 83);
    EXPECT_EQ(s.lowerAlarm[0], 71);
    EXPECT_EQ(s.minimum, 69);
    EXPECT_EQ(s.maximum, 85);
}

TEST(TrendSeries, TintAndSolidRowsPairAsThePressWritesThem) {
    // Tint meas 60 against solid meas 100 / 150 / 200 reads 83 / 77 / 76 %
    // (100 (1 - 10^-0.6) / (1 - 10^-S)), so the measured line shows which solid row served.
    const std::vector<MeasurementRow> tint = {row(100, 60, 60, 5, 10), row(200, 60, 60, 5, 10),
                                              row(300, 60, 60, 5, 10)};
    const std::vector<MeasurementRow> solid = {solidRow(150, 100), solidRow(150, 150),
                                               solidRow(150, 200)};
    const struct {
        const char* name;
        std::int32_t solidNo;
        std::vector<MeasurementRow> solidRows;
        std::vector<double> measured;
    } cases[] = {
        {"solid before the tint: its first row serves two", 3, solid, {83, 83, 77}},
        {"solid after the tint: one to one", 9, solid, {83, 77, 76}},
        {"solid runs out: its last row repeats",
         9,
         {solidRow(150, 100), solidRow(150, 150)},
         {83, 77, 77}},
        {"solid without rows reads 0", 3, {}, {0, 0, 0}},
        {"no solid named", -1, {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TrendSeries s = FillTrendSeries(tintInput(7, c.solidNo, tint, c.solidRows));
        EXPECT_EQ(s.measured, c.measured) << c.name;
        if (c.solidRows.empty()) {
            EXPECT_EQ(s.upperAlarm, (std::vector<double>{0, 0, 0})) << c.name;
            EXPECT_EQ(s.lowerAlarm, (std::vector<double>{0, 0, 0})) << c.name;
        }
    }
}

TEST(TrendSeries, DotAreaEnds) {
    // A tint as dense as its solid is 100 %, a tint of density 0 is 0 %.
    const TrendSeries s =
        FillTrendSeries(tintInput(7, 9, {row(100, 150, 0, 0, 0), row(200, 150, 150, 0, 0)},
                                  {solidRow(150, 150), solidRow(150, 150)}));
    EXPECT_EQ(s.measured, (std::vector<double>{0, 100}));
    EXPECT_EQ(s.reference, (std::vector<double>{100, 100}));
}

TEST(TrendSeries, XBySheetOrLengthSortedStably) {
    const std::vector<MeasurementRow> rows = {row(300, 145, 141, 5, 10), row(100, 145, 142, 5, 10),
                                              row(200, 145, 143, 5, 10), row(100, 145, 144, 5, 10)};
    TrendInput in = densityInput(rows);
    in.bySheet = true;
    TrendSeries s = FillTrendSeries(in);
    EXPECT_EQ(s.x, (std::vector<double>{100, 100, 200, 300}));
    EXPECT_EQ(s.rowIndex, (std::vector<std::uint32_t>{1, 3, 2, 0}));
    EXPECT_EQ(s.sheet, (std::vector<std::int32_t>{100, 100, 200, 300}));
    EXPECT_EQ(s.measured[0], double(1.42f));
    EXPECT_EQ(s.measured[1], double(1.44f));

    in.bySheet = false;
    in.paperLength = 6000;
    s = FillTrendSeries(in);
    EXPECT_EQ(s.x, (std::vector<double>{60, 60, 120, 180}));
    EXPECT_EQ(s.sheet, (std::vector<std::int32_t>{100, 100, 200, 300}));
    in.unitLength = 1;
    s = FillTrendSeries(in);
    EXPECT_DOUBLE_EQ(s.x[3], 180 * 3.28084);
}

// A fill for the statistics alone gives the points trendStatistics reads, in the same
// order, and so the same statistics to the last bit: density and dot area, rows in x order
// and out of it, rows without a reference.
TEST(TrendSeries, FillForStatisticsGivesTheSameStatistics) {
    const std::vector<MeasurementRow> rows = {row(300, 145, 151, 5, 10), row(100, 145, 142, 5, 10),
                                              row(200, 0, 143, 5, 10),   row(100, 140, 137, 4, 9),
                                              row(400, 145, 139, 5, 10), row(500, 150, 161, 6, 12)};
    std::vector<MeasurementRow> inOrder = rows;
    std::stable_sort(
        inOrder.begin(), inOrder.end(),
        [](const MeasurementRow& a, const MeasurementRow& b) { return a.sheet < b.sheet; });
    const std::vector<MeasurementRow> solids = {solidRow(150, 148), solidRow(152, 149),
                                                solidRow(149, 151)};
    // Tints of about half the solid's density, with bands wide enough for a dot area band.
    std::vector<MeasurementRow> tints = rows;
    for (MeasurementRow& r : tints) {
        r.rif = r.rif == 0 ? 0 : r.rif / 2;
        r.meas /= 2;
        r.alarm *= 3;
    }
    TrendSeries reused;
    for (const TrendInput& in :
         {densityInput(rows), densityInput(inOrder), tintInput(7, 5, tints, solids),
          tintInput(3, 5, tints, solids),
          densityInput(std::vector<MeasurementRow>(inOrder.begin(), inOrder.begin() + 3))}) {
        const TrendSeries whole = FillTrendSeries(in);
        const TrendSeries part = FillTrendSeries(in, TrendLines::Statistics);
        EXPECT_EQ(part.x, whole.x);
        EXPECT_EQ(part.measured, whole.measured);
        EXPECT_EQ(part.reference, whole.reference);
        EXPECT_EQ(part.upperAlarm, whole.upperAlarm);
        EXPECT_EQ(part.verdict, whole.verdict);
        const TrendStatistics a = trendStatistics(whole);
        const TrendStatistics b = trendStatistics(part);
        ASSERT_TRUE(a.cpk);
        EXPECT_EQ(b.cpk, a.cpk);
        EXPECT_EQ(b.mean, a.mean);
        EXPECT_EQ(b.stdDeviation, a.stdDeviation);
        EXPECT_EQ(b.judged, a.judged);
        EXPECT_EQ(b.outOfAlarmShare, a.outOfAlarmShare);

        // A series filled again, one way or the other, holds just what a new one would.
        FillTrendSeries(in, TrendLines::Statistics, reused);
        EXPECT_EQ(reused.x, part.x);
        EXPECT_EQ(reused.verdict, part.verdict);
        EXPECT_TRUE(reused.sheet.empty() && reused.rowIndex.empty() && reused.lowerAlarm.empty());
        EXPECT_EQ(trendStatistics(reused).cpk, a.cpk);
        FillTrendSeries(in, TrendLines::All, reused);
        expectSameSeries(reused, whole);
    }
}

TEST(TrendSeries, NoRowsNoPoints) {
    const TrendSeries s = FillTrendSeries(densityInput({}));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 0);
}

TEST(ZoomY, DensityStepsAndBounds) {
    TrendSeries s = FillTrendSeries(densityInput({row(100, 145, 145, 5, 10)}));
    s.minimum = 0.05;
    s.maximum = 2.35;
    ZoomYDown(s);
    EXPECT_NEAR(s.maximum, 2.45, 1e-9);
    EXPECT_NEAR(s.minimum, 0.05, 1e-9);  // below 0.1: stays
    ZoomYDown(s);
    EXPECT_NEAR(s.maximum, 2.45, 1e-9);  // not below 2.4

    s.minimum = 1.13;
    s.maximum = 1.77;
    ZoomYUp(s);  // band 1.35..1.55: both bounds move by 0.1
    EXPECT_NEAR(s.minimum, 1.23, 1e-9);
    EXPECT_NEAR(s.maximum, 1.67, 1e-9);
    ZoomYUp(s);  // 1.55 + 0.1 <= 1.67 moves; 1.35 - 0.1 > 1.23 moves
    EXPECT_NEAR(s.minimum, 1.33, 1e-9);
    EXPECT_NEAR(s.maximum, 1.57, 1e-9);
    ZoomYUp(s);  // the alarm band would be cut: nothing changes
    EXPECT_NEAR(s.minimum, 1.33, 1e-9);
    EXPECT_NEAR(s.maximum, 1.57, 1e-9);
}

TEST(ZoomY, DotAreaStepsKeepTheMeasuredLine) {
    TrendSeries s;
    s.dotAreaMode = true;
    s.measured = {70, 80};
    s.upperAlarm = {200, 200};  // narrowing in dot area looks at the measured line only
    s.lowerAlarm = {-100, -100};
    s.minimum = -60;
    s.maximum = 200;
    ZoomYUp(s);
    EXPECT_EQ(s.maximum, 150);
    EXPECT_EQ(s.minimum, -10);
    ZoomYUp(s);
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.minimum, 40);
    ZoomYUp(s);  // 80 + 50 > 100 and 70 - 50 is not above 40
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.minimum, 40);
    for (int i = 0; i < 4; ++i) {
        ZoomYDown(s);  // no limit
    }
    EXPECT_EQ(s.maximum, 300);
    EXPECT_EQ(s.minimum, -160);
}

TEST(HoverReadout, NearestPointByBinarySearch) {
    const std::vector<double> xs = {0, 10, 10, 20};
    const struct {
        double x;
        std::size_t want;
    } cases[] = {{-5, 0}, {4, 0}, {5, 0}, {6, 1}, {10, 1}, {15, 1}, {16, 3}, {99, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(nearestPoint(xs, c.x), c.want) << c.x;
    }
    EXPECT_FALSE(nearestPoint({}, 3).has_value());
}

TEST(HoverReadout, BandPositionCountsALineAsBeyondIt) {
    // rif 1.45, warning 0.05, alarm 0.10; a value on a line counts as beyond it even where
    // the single-precision lines put it a hair inside (1.50 < 1.45f + 0.05 in doubles).
    const struct {
        std::int32_t meas;
        BandPosition want;
    } cases[] = {
        {145, BandPosition::InsideWarning}, {148, BandPosition::InsideWarning},
        {150, BandPosition::InsideAlarm},   {153, BandPosition::InsideAlarm},
        {140, BandPosition::InsideAlarm},   {155, BandPosition::OutOfAlarm},
        {135, BandPosition::OutOfAlarm},    {170, BandPosition::OutOfAlarm},
    };
    for (const auto& c : cases) {
        const TrendSeries s = FillTrendSeries(densityInput({row(100, 145, c.meas, 5, 10)}));
        EXPECT_EQ(bandPosition(s, 0), c.want) << c.meas;
    }
}

TEST(TrendStatistics, HandWorkedRuns) {
    // rif 1.00, alarm 0.10: measured 1.00 1.04 1.08 1.12; mean 1.06; deviations -.06 -.02
    // .02 .06, s = sqrt(.008 / 3) = 0.0516398; 1.12 is out of alarm (1 of 4); u = 0 .4 .8
    // 1.2, mean .6, s(u) = 0.5163978, Cpk = min(1 - .6, .6 + 1) / (3 s(u)) = 0.2581989.
    TrendStatistics st = trendStatistics(
        FillTrendSeries(densityInput({row(1, 100, 100, 5, 10), row(2, 100, 104, 5, 10),
                                      row(3, 100, 108, 5, 10), row(4, 100, 112, 5, 10)})));
    EXPECT_EQ(st.count, 4u);
    EXPECT_NEAR(st.mean, 1.06, 1e-6);
    EXPECT_NEAR(st.stdDeviation, 0.0516398, 1e-6);
    EXPECT_DOUBLE_EQ(st.outOfAlarmShare, 0.25);
    ASSERT_TRUE(st.cpk.has_value());
    EXPECT_NEAR(*st.cpk, 0.2581989, 1e-5);

    // Reference and tolerance change within the run: 1.05 against 1.00 +- 0.10 and 1.90
    // against 2.00 +- 0.20 are u = +.5 and -.5: mean 0, s(u) = 0.7071068, Cpk = 1 / (3 s(u))
    // = 0.4714045; neither is out of alarm although 1.90 lies below the first row's band.
    st = trendStatistics(
        FillTrendSeries(densityInput({row(1, 100, 105, 5, 10), row(2, 200, 190, 10, 20)})));
    EXPECT_NEAR(st.mean, 1.475, 1e-6);
    EXPECT_NEAR(st.stdDeviation, 0.6010408, 1e-6);
    EXPECT_EQ(st.outOfAlarmShare, 0);
    ASSERT_TRUE(st.cpk.has_value());
    EXPECT_NEAR(*st.cpk, 0.4714045, 1e-5);

    // A measurement exactly on its alarm line is out of alarm.
    st = trendStatistics(
        FillTrendSeries(densityInput({row(1, 145, 151, 3, 6), row(2, 145, 145, 3, 6)})));
    EXPECT_DOUBLE_EQ(st.outOfAlarmShare, 0.5);
}

TEST(TrendStatistics, UndefinedFigures) {
    const struct {
        const char* name;
        std::vector<MeasurementRow> rows;
        std::size_t count;
    } cases[] = {
        {"no point", {}, 0},
        {"one point", {row(1, 100, 104, 5, 10)}, 1},
        {"no spread", {row(1, 100, 104, 5, 10), row(2, 100, 104, 5, 10)}, 2},
        {"an alarm tolerance of 0", {row(1, 100, 104, 5, 10), row(2, 100, 108, 5, 0)}, 2},
    };
    for (const auto& c : cases) {
        const TrendStatistics st = trendStatistics(FillTrendSeries(densityInput(c.rows)));
        EXPECT_EQ(st.count, c.count) << c.name;
        EXPECT_FALSE(st.cpk.has_value()) << c.name;
    }
}

// The example: tint rif 20, meas 19, alarm 1 on a solid of rif 120. The rule on the
// stored integers says out of alarm (|19 - 20| >= 1); the drawn dot-area lines say inside.
TEST(TrendStatistics, OneOutOfAlarmRuleWithTheAlarmWalk) {
    TrendSeries s = FillTrendSeries(
        tintInput(7, 3, {row(100, 20, 19, 1, 1), row(200, 0, 19, 1, 1)}, {solidRow(120, 120)}));
    ASSERT_EQ(s.pointCount(), 2u);
    EXPECT_EQ(s.verdict[0], AlarmVerdict::OutOfAlarm);
    EXPECT_EQ(s.verdict[1], AlarmVerdict::NotJudged);  // no reference: not judged
    const PointVerdict v = pointVerdict(s, 0);
    EXPECT_EQ(v.position, BandPosition::OutOfAlarm);
    EXPECT_NE(bandPosition(s, 0), BandPosition::OutOfAlarm);  // the drawn lines disagree
    EXPECT_TRUE(v.drawnLineDisagrees);
    const TrendStatistics st = trendStatistics(s);
    EXPECT_EQ(st.count, 2u);   // count, mean and deviation over all points
    EXPECT_EQ(st.judged, 1u);  // the share over the judged ones
    EXPECT_DOUBLE_EQ(st.outOfAlarmShare, 1.0);
    EXPECT_FALSE(st.cpk);  // fewer than two judged points
}
