#pragma once
// One row of a job's measurement table as the views read it; values in hundredths, as stored.

#include <cstdint>

struct MeasurementRow {
    std::int32_t sheet = 0;  // BogenNr
    std::int32_t rif = 0;
    std::int32_t meas = 0;
    std::int32_t prealarm = 0;
    std::int32_t alarm = 0;
    std::int32_t mk = 0;      // strip - 1
    std::int32_t feldNr = 0;  // field - 1
};
