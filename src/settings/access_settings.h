#pragma once
// The settings file "OstrelViewer.ini": installations, language, window arrangement,
// length unit and the last opened job.

#include <QString>

// Operations of AccessSettings.
enum SettingsOperation : unsigned {
    kReadSettings = 0,      // read everything into the program-wide state
    kWriteMachines = 1,     // write the installation lists (section Machine)
    kWriteLanguage = 2,     // write LanguageNr
    kWriteSelected = 3,     // write PendingMachine / PendingJobNr as the last job
    kWriteArrangement = 4,  // write value as the window arrangement
    kWriteUnit = 5,         // write UnitLength
};

// Reads (0, and any operation above 5) or writes one group of the settings. Returns true.
// A refused write raises ostrel::Error("Unable to write to <full path>").
// Operation 3 writes the installation and job confirmed in the job dialog
// (ViewerState::PendingMachine / PendingJobNr) and copies them into SelectedMachine and
// SelectedJobNr.
bool AccessSettings(unsigned operation, unsigned value = 0);

// Splits line at its first '='; false (and key/value untouched) when there is none.
bool SplitKeyValue(const QString& line, QString& key, QString& value);

// Folder that holds the settings file and the Temp working copies: ProgramFolderOverride
// when set, else the executable's folder when it can be written (a folder without any write
// permission counts as read-only, for the superuser too), else userDataFolder(). Ends with a
// separator. When it falls back to userDataFolder() and the user has no settings file there
// yet, the one beside the executable (if any) is copied there as the starting settings.
QString programDataFolder();

// The per-user data folder (UserFolderOverride when set), created when missing. Ends with a
// separator.
QString userDataFolder();

// Full path of the settings file in programDataFolder().
QString settingsFilePath();

// The name of the settings file in programDataFolder().
inline constexpr const char* kSettingsFileName = "OstrelViewer.ini";
