/*
 * Gives each test a program state pointed at its own temporary folder: the constructor and
 * restart() reset the state and then set the folder override, the destructor resets again, and the
 * settings helpers read or write the file in that folder.
 */
#include "support/program_folder.h"

#include "jobdata/program_state.h"
#include "settings/access_settings.h"
#include "settings/viewer_state.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

ProgramFolder::ProgramFolder() {
    restart();
}

void ProgramFolder::restart() {
    resetProgramState();
    viewerState().ProgramFolderOverride = m_dir.path();
}

ProgramFolder::~ProgramFolder() {
    resetProgramState();
}

QString ProgramFolder::settingsPath() const {
    return m_dir.filePath(QLatin1String(kSettingsFileName));
}

QByteArray ProgramFolder::settingsBytes() const {
    return readFileBytes(settingsPath());
}

void ProgramFolder::writeSettings(const QByteArray& bytes) const {
    EXPECT_TRUE(writeFileBytes(settingsPath(), bytes)) << settingsPath().toStdString();
}

// Only the override moves; m_dir is untouched, so it is still removed.
void ProgramFolder::moveTo(const QString& folder) {
    viewerState().ProgramFolderOverride = folder;
}
