/*
 * Gives the printed length at a sheet, in metres, or in feet for non-zero units.
 */
#include "figures/length_at_sheet.h"

double LengthAtSheet(std::int32_t sheet, std::int32_t paperLength, std::uint8_t unitLength) {
    const double metres = double(std::int64_t(sheet) * std::int64_t(paperLength)) / 10000.0;
    return unitLength == 0 ? metres : metres * 3.28084;
}
