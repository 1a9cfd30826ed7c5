#pragma once
// The settings file "OstrelViewer.ini": installations, language, window arrangement,
// length unit and the last opened job.

#include <QString>

// Operations of AccessSettings.
enum SettingsOperation : unsigned {
    kReadSettings = 0,      // read everything into the program-wide state
    kWriteMachines = 1,     // write the installation lists (section Machine)
    kWriteLanguage = 2,     // write LanguageNr
    kWriteSelected = 3,     // write SelectedMachine / SelectedJobNr (see AccessSettingsSelected)
    kWriteArrangement = 4,  // write value as the window arrangement
    kWriteUnit = 5,         // write UnitLength
};

// Reads (0, and any operation above 5) or writes one group of the settings. Returns true.
// A refused write raises ostrel::Error("Unable to write to <full path>").
// Operation 3 takes the installation and job chosen in the job dialog from
// setPendingSelection() below.
bool AccessSettings(unsigned operation, unsigned value = 0);

// The installation position and job number operation 3 writes and copies into
// SelectedMachine and SelectedJobNr.
void setPendingSelection(int machineIndex, int jobNr);

// Splits line at its first '='; false (and key/value untouched) when there is none.
bool SplitKeyValue(const QString& line, QString& key, QString& value);

// Folder that holds the settings file and the Temp working copies: the executable's folder
// when it is writable, else the per-user data folder. Ends with a separator.
QString programDataFolder();

// Full path of the settings file in programDataFolder().
QString settingsFilePath();

// Points programDataFolder() at folder instead of the executable's folder (tests); an empty
// string restores the normal lookup.
void setProgramDataFolderForTesting(const QString& folder);

// The name of the settings file in programDataFolder().
inline constexpr const char* kSettingsFileName = "OstrelViewer.ini";
