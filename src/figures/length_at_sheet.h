#pragma once
// Printed length reached at a sheet, shared by the trend and alarm views.

#include <cstdint>

// sheet x paperLength / 10000 metres (paperLength in tenths of a millimetre per sheet),
// formed in 64 bits so that no product overflows; times 3.28084 (feet) when unitLength is
// not 0.
double LengthAtSheet(std::int32_t sheet, std::int32_t paperLength, std::uint8_t unitLength);
