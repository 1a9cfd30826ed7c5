#pragma once
// The strip view's row types: the colour table of the four strips and the four strip memos
// of a job row. Plain values, so that figures/ includes them without linking jobdata.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "jobdata/open_job/job_row.h"

// The colours of the strip view: 4 strips x 64 fields of Windows colour values (red in the
// low byte), strip first; -1 = no colour. All 0 (black) until the first load. Reading or
// writing outside strips 1..4 and fields 1..64 is ignored (reads -1).
struct StripColorTable {
    static constexpr int kStrips = 4;
    static constexpr int kFields = 64;
    std::array<std::int32_t, kStrips * kFields> values{};

    static bool inRange(int strip, int field) {
        return strip >= 1 && strip <= kStrips && field >= 1 && field <= kFields;
    }
    std::int32_t at(int strip, int field) const {
        return inRange(strip, field) ? values[std::size_t((strip - 1) * kFields + field - 1)] : -1;
    }
    void set(int strip, int field, std::int32_t colour) {
        if (inRange(strip, field)) {
            values[std::size_t((strip - 1) * kFields + field - 1)] = colour;
        }
    }
};

// The four strip memos (stripecolor1..4) of one job row as their bytes (job_row.h), read
// line by line with memoLines. owners keeps the bytes alive where they lie in a decoded
// table; memos built in memory need none.
struct StripMemos {
    std::array<QByteArray, 4> bytes;
    std::vector<std::shared_ptr<const void>> owners;
};
StripMemos stripMemos(const JobRow& row);
