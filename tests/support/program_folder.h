#pragma once
// A fresh program for one test: resetProgramState() before and after, and the settings file
// and the working copies in a private temporary folder instead of beside the test program.

#include <QByteArray>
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
    // The settings file of the program, whether or not it exists yet; its bytes (empty when
    // there is none), as Latin-1 text, and a replacement of it (a failure fails the test).
    QString settingsPath() const;
    QByteArray settingsBytes() const;
    QString settingsText() const { return QString::fromLatin1(settingsBytes()); }
    void writeSettings(const QByteArray& bytes) const;
    // A fresh program state again, in the same folder (as the next start of the program).
    void restart();
    // Puts the settings file and working copies in folder instead (a test of a folder that
    // cannot be written); the temporary folder is still removed afterwards.
    void moveTo(const QString& folder);

private:
    QTemporaryDir m_dir;
};
