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

#include "settings/job_layout.h"

// The open job's strip layout is the JobLayout part (FieldCount, EqualStripe, StripeNr,
// SysField, StripeColor, FullField), written only by LoadJobState like the rest of the
// open-job part below.
struct ViewerState : JobLayout {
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
};

// The one state object of the running program.
ViewerState& viewerState();

// Replaces the state with a fresh, all-zero one (tests; program start).
void resetViewerState();
