#pragma once
// The strip layout of a job: how many fields each strip has, which strips repeat others,
// the solid of every field and inking unit and the fields' colours. The open job carries
// the layout of its row, and the viewer's state holds that of the job it opened.

#include <array>
#include <cstdint>

// The strip layout of a job row, as LoadJobState reads it. The 1-based accessors read 0 (-1
// for colours and solids) outside their ranges, so a bad number from a file never reaches
// past an array.
struct JobLayout {
    static constexpr int kStrips = 4;
    static constexpr int kFields = 64;
    static constexpr int kUnits = 64;

    std::array<std::uint8_t, kStrips> FieldCountArr{};  // fields of strip s at [s-1]; 0 = no strip
    // 0, or the strip (1..4) whose layout strip s repeats
    std::array<std::uint8_t, kStrips> EqualStripeArr{};
    // Strip number recorded by the press; 101 = trend by sheet number
    std::array<std::uint8_t, kStrips> StripeNrArr{};
    std::array<std::uint8_t, kStrips * kUnits> SysFieldArr{};  // strip first: [(s-1)*64 + (u-1)]
    std::array<std::int32_t, kStrips * kFields> StripeColorArr{};  // strip first; -1 = no colour
    // Field first: [(f-1)*4 + (s-1)]; -1 = not given
    std::array<std::int32_t, kFields * kStrips> FullFieldArr{};

    static bool stripOk(int s) { return s >= 1 && s <= kStrips; }
    static bool fieldOk(int f) { return f >= 1 && f <= kFields; }
    std::uint8_t FieldCount(int s) const { return stripOk(s) ? FieldCountArr[s - 1] : 0; }
    std::uint8_t EqualStripe(int s) const { return stripOk(s) ? EqualStripeArr[s - 1] : 0; }
    std::uint8_t StripeNr(int s) const { return stripOk(s) ? StripeNrArr[s - 1] : 0; }
    std::uint8_t SysField(int s, int u) const {
        return stripOk(s) && u >= 1 && u <= kUnits ? SysFieldArr[(s - 1) * kUnits + (u - 1)] : 0;
    }
    std::int32_t StripeColor(int s, int f) const {
        return stripOk(s) && fieldOk(f) ? StripeColorArr[(s - 1) * kFields + (f - 1)] : -1;
    }
    std::int32_t FullField(int f, int s) const {
        return stripOk(s) && fieldOk(f) ? FullFieldArr[(f - 1) * kStrips + (s - 1)] : -1;
    }
    // The x of a strip's charts is the sheet number itself (StripeNr 101), else its length.
    bool bySheet(int s) const { return StripeNr(s) == 101; }
};
