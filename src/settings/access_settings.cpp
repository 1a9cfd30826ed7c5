/*
 * Moves the viewer's settings between the settings file and the program-wide ViewerState.
 * AccessSettings picks one operation: the read fills the installation lists and the numeric
 * settings, and each write stores a single group. Every access goes through settingsFilePath(),
 * which works out the folder again each time: the override, then the executable's folder if it can
 * be written, then the per-user folder. The first time the per-user folder is used, the settings
 * file shipped beside the executable may be copied there.
 */
#include "settings/access_settings.h"

#include "platform/core/error.h"
#include "platform/profile/profile.h"
#include "settings/viewer_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Adds '/' only when the folder ends in neither separator, so "C:\\data\\" stays as it is and
// "/opt/x" becomes "/opt/x/"; an empty string becomes "/".
QString withSeparator(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

// A value that is not a decimal integer counts as the default, as a missing key does.
int readInt(const profile::ProfileFile& file, const char* section, const char* key,
            int defaultValue) {
    bool ok = false;
    // Base-10 parsing fails on "", "12abc" or "0x10", and any of these gives the default.
    const int value = file.readString(QLatin1String(section), QLatin1String(key)).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void writeInt(const char* section, const char* key, int value) {
    profile::writeString(settingsFilePath(), QLatin1String(section), QLatin1String(key),
                         QString::number(value));
}

void readAll() {
    ViewerState& state = viewerState();
    const profile::ProfileFile file(settingsFilePath());
    // The lists are emptied first, so reading twice does not append the installations a second
    // time.
    state.MachineNames.clear();
    state.MachinePaths.clear();
    for (const QString& line : file.readSection(QStringLiteral("Machine"))) {
        QString key;
        QString value;
        if (!SplitKeyValue(line, key, value)) {
            continue;
        }
        // Only the first four letters decide, in any case: "Name7" and "name" both count as names.
        // The number after the prefix is ignored, so the entries keep the order the section
        // returns them in. Lines with any other prefix are dropped.
        const QString prefix = key.toUpper().left(4);
        if (prefix == QLatin1String("NAME")) {
            state.MachineNames << value;
        } else if (prefix == QLatin1String("PATH")) {
            state.MachinePaths << value;
        }
    }
    state.LanguageNr = readInt(file, "Language", "SET", 1);
    state.WindowsSetting = readInt(file, "Settings", "Windows", 1);
    state.SelectedMachine = readInt(file, "Selected", "Machine", -1);
    state.SelectedJobNr = readInt(file, "Selected", "NrJob", -1);
    // The narrowing keeps the low byte: a stored 300 reads as 44.
    state.UnitLength = std::uint8_t(readInt(file, "Settings", "Unit", 0));
}

// The old section goes and the new one is written in a single replacement of the file, so
// that no failure between the two can leave the file without its installations. A file that
// cannot be read is refused by save(), so the list alone never replaces what it holds.
void writeMachines() {
    const ViewerState& state = viewerState();
    // Counts up to the longer list, so lists of unequal length still write every entry: 3 names
    // and 2 paths give NAME1..NAME3 and PATH1..PATH2.
    const qsizetype count = std::max(state.MachineNames.size(), state.MachinePaths.size());
    std::vector<std::pair<QString, QString>> entries;
    entries.reserve(std::size_t(count) * 2);
    for (qsizetype i = 0; i < count; ++i) {
        // Keys are numbered from 1, matching what readAll accepts.
        const QString n = QString::number(i + 1);
        if (i < state.MachineNames.size())
            entries.emplace_back(QStringLiteral("NAME") + n, state.MachineNames[i]);
        if (i < state.MachinePaths.size())
            entries.emplace_back(QStringLiteral("PATH") + n, state.MachinePaths[i]);
    }
    profile::ProfileFile file(settingsFilePath());
    file.replaceSection(QStringLiteral("Machine"), entries);
    file.save();
}

// A folder that carries no write permission at all is read-only, whoever runs the program.
bool writableFolder(const QString& folder) {
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const QFileInfo info(folder);
    // Both tests must pass: the current user can write here, and the folder has at least one write
    // bit set.
    return info.isWritable() && (info.permissions() & anyWrite);
}

// A read-only installation may ship a settings file beside the executable (the press's
// installations, the language): it becomes the user's own on first use.
void seedUserSettings(const QString& programFolder, const QString& userFolder) {
    const QString own = userFolder + QLatin1String(kSettingsFileName);
    const QString shipped = programFolder + QLatin1String(kSettingsFileName);
    // An existing user file is never overwritten, and nothing happens when no file is shipped.
    if (QFileInfo::exists(own) || !QFileInfo(shipped).isFile())
        return;
    // A failed copy is silent; the user then starts without settings. A successful copy is made
    // owner read-write, so later writes to it can succeed.
    if (QFile::copy(shipped, own))
        QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

bool SplitKeyValue(const QString& line, QString& key, QString& value) {
    // Splits at the first '=' only: "PATH1=a=b" gives key "PATH1" and value "a=b".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return false;
    }
    key = line.left(eq);
    value = line.mid(eq + 1);
    return true;
}

QString programDataFolder() {
    const ViewerState& state = viewerState();
    if (!state.ProgramFolderOverride.isEmpty()) {
        return withSeparator(state.ProgramFolderOverride);
    }
    // Uses the stored executable name if there is one, then the application folder (only once the
    // application object exists), then the current directory.
    const QString exe = state.ExeName;
    const QString folder =
        withSeparator(!exe.isEmpty()                 ? QFileInfo(exe).absolutePath()
                      : QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QDir::currentPath());
    if (writableFolder(folder))
        return folder;
    // Reached when the program folder cannot be written.
    const QString user = userDataFolder();
    seedUserSettings(folder, user);
    return user;
}

QString userDataFolder() {
    const ViewerState& state = viewerState();
    const QString folder = !state.UserFolderOverride.isEmpty()
                               ? state.UserFolderOverride
                               : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Creates the folder on every call; an existing folder is left as it is.
    QDir().mkpath(folder);
    return withSeparator(folder);
}

QString settingsFilePath() {
    return programDataFolder() + QLatin1String(kSettingsFileName);
}

bool AccessSettings(unsigned operation, unsigned value) {
    ViewerState& state = viewerState();
    // Operation 0 and any unlisted value, such as 6, fall to the read.
    switch (operation) {
        case kWriteMachines:
            writeMachines();
            break;
        case kWriteLanguage:
            writeInt("Language", "SET", state.LanguageNr);
            break;
        case kWriteSelected: {
            profile::ProfileFile file(settingsFilePath());
            file.writeString(QStringLiteral("Selected"), QStringLiteral("Machine"),
                             QString::number(state.PendingMachine));
            file.writeString(QStringLiteral("Selected"), QStringLiteral("NrJob"),
                             QString::number(state.PendingJobNr));
            file.save();
            // The state takes the pending values only after save() returns, so a save that raises
            // leaves the old selection in memory.
            state.SelectedMachine = state.PendingMachine;
            state.SelectedJobNr = state.PendingJobNr;
            break;
        }
        case kWriteArrangement:
            // Stores the value argument, not a field of the state.
            writeInt("Settings", "Windows", int(value));
            break;
        case kWriteUnit:
            writeInt("Settings", "Unit", state.UnitLength);
            break;
        default:
            readAll();
            break;
    }
    return true;
}
