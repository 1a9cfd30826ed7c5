/*
 * Compares two trend series with one EXPECT_EQ per field, thirteen in all, so a failing test names
 * every field that differs instead of stopping at the first; none of the checks ends the test.
 */
#pragma once
// Two trend series compared line by line, each difference reported on its own.

#include <gtest/gtest.h>

#include "figures/trend_model.h"

inline void expectSameSeries(const TrendSeries& got, const TrendSeries& want) {
    EXPECT_EQ(got.dotAreaMode, want.dotAreaMode);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.measured, want.measured);
    EXPECT_EQ(got.upperWarning, want.upperWarning);
    EXPECT_EQ(got.upperAlarm, want.upperAlarm);
    EXPECT_EQ(got.reference, want.reference);
    EXPECT_EQ(got.lowerWarning, want.lowerWarning);
    EXPECT_EQ(got.lowerAlarm, want.lowerAlarm);
    EXPECT_EQ(got.rowIndex, want.rowIndex);
    EXPECT_EQ(got.sheet, want.sheet);
    EXPECT_EQ(got.verdict, want.verdict);
    EXPECT_EQ(got.minimum, want.minimum);
    EXPECT_EQ(got.maximum, want.maximum);
}
