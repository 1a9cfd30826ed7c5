#pragma once
// The viewer's program-wide state and the state of the open job, held in one object and
// reached through viewerState() so that a test can start from a fresh one.
//
// Numbering: strips 1..4, fields 1..64 in a strip, inking units 1..64; installations are
// indexed from 0 in the order of MachineNames. The arrays below are indexed with those
// 1-based numbers through the accessors; they never index past their 64 or 4 entries.

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

struct ViewerState {
    static constexpr int kStrips = 4;
    static constexpr int kFields = 64;
    static constexpr int kUnits = 64;

    // Program-wide part.
    QString ExeName;              // full path of the running executable
    QStringList MachineNames;     // display name of each installation
    QStringList MachinePaths;     // data folder of each installation, parallel to MachineNames
    std::int32_t LanguageNr = 0;  // 1 English, 2 German, 3 Spanish, 4 French, 5 Italian
    // 1 cascade, 2 tile horizontally, 3 tile vertically, 4 minimize all
    std::int32_t WindowsSetting = 0;
    std::int32_t SelectedMachine = 0;  // installation index remembered in the settings; -1 = none
    std::int32_t SelectedJobNr = 0;    // Nr of the job remembered in the settings; -1 = none
    std::uint8_t UnitLength = 0;       // 0 = metres, any other value = feet
    QImage HalftoneBitmap;             // 1024 x 480 pattern laid over halftone swatches

    // Working-copy folder of the installation last connected by the job dialog, with a
    // trailing separator; set only by ConnectMachineData, copied into JobDataPath on OK.
    QString MachineTempPath;
    // The installation and job confirmed in the job dialog, which the settings' last-job
    // group is written from (AccessSettings operation 3); -1 = none.
    std::int32_t PendingMachine = -1;
    std::int32_t PendingJobNr = -1;
    // Folder that takes the place of the executable's folder for the settings file and the
    // working copies; empty = the executable's folder (or the per-user data folder).
    QString ProgramFolderOverride;
    // Folder that takes the place of the per-user data folder (userDataFolder()); empty = the
    // system's per-user data location of the program.
    QString UserFolderOverride;

    // Open-job part; written only by LoadJobState.
    std::int32_t CurrentMachine = 0;
    std::int32_t JobNr = 0;
    QString JobName;
    QString JobCode;
    std::int32_t PaperLength = 0;  // tenths of a millimetre per sheet
    // Working-copy folder of the open job, with a trailing separator; empty = no job.
    QString JobDataPath;
    std::array<std::uint8_t, kStrips> FieldCountArr{};  // fields of strip s at [s-1]; 0 = no strip
    // 0, or the strip (1..4) whose layout strip s repeats
    std::array<std::uint8_t, kStrips> EqualStripeArr{};
    // Strip number recorded by the press; 101 = trend by sheet number
    std::array<std::uint8_t, kStrips> StripeNrArr{};
    std::array<std::uint8_t, kStrips * kUnits> SysFieldArr{};  // strip first: [(s-1)*64 + (u-1)]
    std::array<std::int32_t, kStrips * kFields> StripeColorArr{};  // strip first; -1 = no colour
    // Field first: [(f-1)*4 + (s-1)]; -1 = not given
    std::array<std::int32_t, kFields * kStrips> FullFieldArr{};

    // 1-based accessors. Out-of-range numbers read as 0 (-1 for the colour and solid arrays)
    // and writes to them are dropped, so a bad value from a file can never reach past an array.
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
    static bool stripOk(int s) { return s >= 1 && s <= kStrips; }
    static bool fieldOk(int f) { return f >= 1 && f <= kFields; }
};

// The one state object of the running program.
ViewerState& viewerState();

// Replaces the state with a fresh, all-zero one (tests; program start).
void resetViewerState();
