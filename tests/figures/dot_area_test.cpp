/*
 * Checks the dot area computed from tone, solid and paper densities: degenerate inputs give a
 * fixed 0 or 100, and the rest use the Murray-Davies formula on densities less paper density.
 */
#include "figures/dot_area.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DotArea, DegenerateCasesComeBeforeTheFormula) {
    struct Case {
        const char* name;
        double tone, solid, paper, want;
    };
    const Case cases[] = {
        {"tone on paper", 0.1, 1.5, 0.1, 0},
        {"solid on paper, even with a tone", 0.5, 0.1, 0.1, 0},
        {"no solid density", 0.5, 0, 0, 0},
        {"tone equals solid", 1.2, 1.2, 0, 100},
        {"tone and solid both zero", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DotArea(c.tone, c.solid, c.paper), c.want) << c.name;
    }
}

TEST(DotArea, MurrayDavies) {
    // 100 · (1 − 10^−0.5) / (1 − 10^−1.5) = 100 · 0.68377 / 0.96838 ≈ 70.61.
    EXPECT_NEAR(DotArea(0.5, 1.5, 0), 70.61, 0.005);
    // Paper density shifts both densities.
    EXPECT_NEAR(DotArea(0.6, 1.6, 0.1), DotArea(0.5, 1.5, 0), 1e-9);
    const double want = 100 * (1 - std::pow(10.0, -0.3)) / (1 - std::pow(10.0, -1.4));
    EXPECT_DOUBLE_EQ(DotArea(0.3, 1.4, 0), want);
    // A tint denser than its solid reads above 100 %, as the press reports it.
    EXPECT_GT(DotArea(1.6, 1.5, 0), 100);
}
