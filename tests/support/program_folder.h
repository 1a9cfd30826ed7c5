#pragma once
// A fresh program for one test: resetProgramState() before and after, and the settings file
// and the working copies in a private temporary folder instead of beside the test program.

#include <QString>
#include <QTemporaryDir>

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }  // without a trailing separator
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // The settings file of the program, whether or not it exists yet.
    QString settingsPath() const;
    // A fresh program state again, in the same folder (as the next start of the program).
    void restart();
    // Puts the settings file and working copies in folder instead (a test of a folder that
    // cannot be written); the temporary folder is still removed afterwards.
    void moveTo(const QString& folder);

private:
    QTemporaryDir m_dir;
};
