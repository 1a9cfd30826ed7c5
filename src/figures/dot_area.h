#pragma once
// Dot area of a halftone field from densities.

// Murray-Davies dot area in percent of a tint of density tone printed with a solid of
// density solid on paper of density paper (all densities, not hundredths). The
// degenerate cases are decided before the formula: tone = paper or solid = paper gives 0,
// tone = solid gives 100, and a solid whose reflectance equals the paper's gives 100.
double DotArea(double tone, double solid, double paper);
