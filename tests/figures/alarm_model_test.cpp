#include "figures/alarm_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

namespace {

// Strip 1 and 2: fields 1, 3 and 5 solids, field 2 a tint of field 1, field 4 of field 3.
std::int32_t layout(int field, int strip) {
    EXPECT_TRUE(field >= 1 && field <= 64 && strip >= 1 && strip <= 4) << field << "/" << strip;
    if (strip > 2) {
        return -1;
    }
    switch (field) {
        case 2:
            return 1;
        case 4:
            return 3;
        default:
            return field;
    }
}

MeasurementRow row(int strip, int field, std::int32_t sheet, std::int32_t rif, std::int32_t meas,
                   std::int32_t alarm) {
    MeasurementRow r;
    r.mk = strip - 1;
    r.feldNr = field - 1;
    r.sheet = sheet;
    r.rif = rif;
    r.meas = meas;
    r.alarm = alarm;
    return r;
}

// Sheets 100 to 900 with PaperLength 6000 in metres: framed at 60 and 540.
AlarmInput input(std::int32_t kind, std::vector<MeasurementRow> rows) {
    AlarmInput in;
    in.kind = kind;
    in.lowestSheet = 100;
    in.highestSheet = 900;
    in.paperLength = 6000;
    in.fullField = layout;
    in.rows = std::move(rows);
    return in;
}

using Points = std::vector<std::pair<double, double>>;
Points points(const AlarmSeries& s) {
    Points out;
    for (std::size_t i = 0; i < s.pointCount(); ++i) {
        out.emplace_back(s.x[i], s.height[i]);
    }
    return out;
}

}  // namespace

TEST(AlarmSeries, ScansAndVerdicts) {
    const struct {
        const char* name;
        std::int32_t kind;
        std::vector<MeasurementRow> rows;
        Points want;  // after the framing point at 60, before the one at 540
        bool passed;
    } cases[] = {
        {"field 3 in, field 5 out: one step at field 5's row",
         kDensityAlarm,
         {row(1, 1, 200, 150, 150, 10), row(1, 3, 205, 150, 155, 10), row(1, 5, 210, 150, 140, 10)},
         {{126, 1}},
         false},
        {"an alarm tolerance of 0 is always out",
         kDensityAlarm,
         {row(1, 1, 200, 150, 150, 0)},
         {{120, 1}},
         false},
        {"only the last scan decides",
         kDensityAlarm,
         {row(1, 1, 200, 150, 170, 10), row(1, 3, 200, 150, 150, 10), row(1, 1, 300, 150, 150, 10),
          row(1, 3, 300, 150, 150, 10)},
         {{120, 1}, {180, 0}},
         true},
        {"an earlier passed scan does not save the last",
         kDensityAlarm,
         {row(1, 1, 200, 150, 150, 10), row(1, 1, 300, 150, 150, 10), row(1, 1, 400, 150, 100, 10)},
         {{120, 0}, {180, 0}, {240, 1}},
         false},
        {"dot area kind takes the tints only",
         kDotAreaAlarm,
         {row(1, 1, 200, 150, 100, 10), row(1, 2, 200, 80, 80, 10), row(1, 4, 210, 60, 75, 10)},
         {{126, 1}},
         false},
        {"no selected field: only the frame",
         kDotAreaAlarm,
         {row(1, 1, 200, 150, 100, 10), row(1, 3, 200, 150, 150, 10)},
         {},
         true},
        {"strips share the per-field table: the later row of field 5 replaces the earlier",
         kDensityAlarm,
         {row(1, 1, 200, 150, 150, 10), row(1, 5, 200, 150, 100, 10), row(2, 5, 200, 150, 150, 10)},
         {{120, 0}},
         true},
        {"rows outside strips 1-4 and fields 1-64 are skipped",
         kDensityAlarm,
         {row(0, 1, 200, 150, 100, 10), row(5, 1, 200, 150, 100, 10), row(1, 65, 200, 150, 100, 10),
          row(1, 0, 200, 150, 100, 10), row(1, 1, 300, 150, 150, 10)},
         {{180, 0}},
         true},
        {"rif of 0 or below is not read",
         kDensityAlarm,
         {row(1, 1, 200, 0, 100, 0), row(1, 1, 300, -5, 100, 0), row(1, 3, 400, 150, 150, 10)},
         {{240, 0}},
         true},
    };
    for (const auto& c : cases) {
        const AlarmSeries s = FillAlarmSeries(input(c.kind, c.rows));
        Points want = {{60, 0}};
        want.insert(want.end(), c.want.begin(), c.want.end());
        want.emplace_back(540, 0);
        EXPECT_EQ(points(s), want) << c.name;
        EXPECT_EQ(s.scanPassed, c.passed) << c.name;
        EXPECT_TRUE(s.anyRow) << c.name;
    }
}

TEST(AlarmSeries, HoverFieldsAndPointsAtOneX) {
    // The first scan lies at the first sheet: its step comes after the framing point there.
    const AlarmSeries s = FillAlarmSeries(
        input(kDensityAlarm, {row(1, 1, 100, 150, 150, 10), row(1, 3, 100, 150, 170, 10),
                              row(2, 5, 100, 150, 120, 10), row(1, 1, 900, 150, 150, 10)}));
    EXPECT_EQ(points(s), (Points{{60, 0}, {60, 1}, {540, 0}, {540, 0}}));
    ASSERT_EQ(s.outFields.size(), 4u);
    EXPECT_TRUE(s.outFields[0].empty());
    ASSERT_EQ(s.outFields[1].size(), 2u);
    EXPECT_EQ(s.outFields[1][0].strip, 1);
    EXPECT_EQ(s.outFields[1][0].field, 3);
    EXPECT_EQ(s.outFields[1][1].strip, 2);
    EXPECT_EQ(s.outFields[1][1].field, 5);
    EXPECT_TRUE(s.outFields[3].empty());
    EXPECT_TRUE(s.scanPassed);
}

TEST(AlarmSeries, WithoutRowsOnlyTheFrame) {
    AlarmInput in = input(kDensityAlarm, {});
    in.lowestSheet = 0;
    in.highestSheet = 0;
    const AlarmSeries s = FillAlarmSeries(in);
    EXPECT_FALSE(s.anyRow);
    EXPECT_TRUE(s.scanPassed);
    EXPECT_EQ(points(s), (Points{{0, 0}, {0, 0}}));

    in.unitLength = 1;  // feet, framing rounded: 30 m = 98.4252 ft, 540 m = 1771.6536 ft
    in.lowestSheet = 50;
    in.highestSheet = 900;
    EXPECT_EQ(points(FillAlarmSeries(in)), (Points{{98, 0}, {1772, 0}}));
}

// Strips sharing a position: the stair keeps the Part's step (strip 2's later row of field 5
// replaces strip 1's), the read-out lists strip 1's field 5 out of alarm all the same.
TEST(AlarmSeries, ReadOutListsEveryStripOutOfAlarmAtAPosition) {
    const AlarmSeries s = FillAlarmSeries(input(
        kDensityAlarm,
        {row(1, 1, 200, 150, 150, 10), row(1, 5, 200, 150, 100, 10), row(2, 5, 200, 150, 150, 10),
         row(2, 1, 200, 150, 170, 10), row(1, 1, 300, 150, 150, 10)}));
    ASSERT_GE(s.pointCount(), 3u);
    std::size_t scan = 0;
    for (std::size_t i = 1; i + 1 < s.pointCount(); ++i) {
        if (s.x[i] == 120) {
            scan = i;
        }
    }
    ASSERT_NE(scan, 0u);
    EXPECT_EQ(s.height[scan], 1);  // strip 2 field 1 out of alarm
    const std::vector<AlarmField> fields = alarmFieldsAt(s, scan);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].strip, 1);
    EXPECT_EQ(fields[0].field, 5);
    EXPECT_EQ(fields[1].strip, 2);
    EXPECT_EQ(fields[1].field, 1);
    EXPECT_TRUE(alarmFieldsAt(s, 0).empty());  // the framing points list nothing
}

// The verdict of the last scan worked out here: a row with a reference of a field of the
// kind marks its field out or in, the last row of a field in the scan counts, and a scan
// ends where its first field comes round again.
std::optional<bool> lastScanPassed(std::int32_t kind, const std::vector<MeasurementRow>& rows) {
    int first = -1;
    int count = 0;
    std::map<int, bool> out;
    for (const MeasurementRow& r : rows) {
        const int s = r.mk + 1;
        const int f = r.feldNr + 1;
        if (r.rif <= 0 || s < 1 || s > 4 || f < 1 || f > 64) {
            continue;
        }
        const bool solid = layout(f, s) == f;
        if (solid != (kind == kDensityAlarm)) {
            continue;
        }
        if (first == -1) {
            first = f;
        }
        if (++count > 1 && f == first) {
            out.clear();
        }
        out[f] = std::abs(r.meas - r.rif) >= r.alarm;
    }
    if (first == -1) {
        return std::nullopt;
    }
    return std::none_of(out.begin(), out.end(), [](const auto& o) { return o.second; });
}

// Both walks, the one that keeps the series and the one that keeps the verdict alone, reach
// that verdict whatever the rows: fields met twice in a scan, out of alarm and back in,
// references missing, fields of the other kind.
TEST(AlarmSeries, LastScanVerdictOfBothWalks) {
    std::uint32_t seed = 7;
    auto random = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // The last scan: field 3 out of alarm on strip 1, then back in on strip 2.
    const std::vector<MeasurementRow> backIn = {
        row(1, 1, 100, 150, 150, 10), row(1, 3, 100, 150, 170, 10), row(2, 3, 100, 150, 151, 10)};
    int failed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<MeasurementRow> rows = backIn;
        if (round != 0) {
            rows.clear();
            const int count = 1 + int(random(40));
            for (int i = 0; i < count; ++i) {
                rows.push_back(row(1 + int(random(2)), 1 + int(random(6)), 100 + i,
                                   random(5) == 0 ? 0 : 150, 150 + int(random(30)) - 15, 10));
            }
        }
        for (const std::int32_t kind : {kDensityAlarm, kDotAreaAlarm}) {
            const AlarmInput in = input(kind, rows);
            AlarmWalk verdict(in, AlarmWalk::Keep::Verdict);
            for (const MeasurementRow& r : rows) {
                verdict.visit(r);
            }
            const AlarmSeries alone = verdict.finish();
            const AlarmSeries whole = FillAlarmSeries(in);
            const std::optional<bool> expected = lastScanPassed(kind, rows);
            const bool passed = expected.value_or(AlarmSeries{}.scanPassed);
            ASSERT_EQ(alone.scanPassed, passed) << round;
            ASSERT_EQ(whole.scanPassed, passed) << round;
            ASSERT_EQ(alone.anyRow, whole.anyRow) << round;
            failed += passed ? 0 : 1;
        }
    }
    EXPECT_GT(failed, 100);  // both verdicts met often
    EXPECT_LT(failed, 5900);
}
