#pragma once
// Reading only what is a file, and writing so that nothing is lost.
//
// Inputs: a path that names a folder, a FIFO, a device (/dev/zero) or a socket is refused
// with a message that says what it is, before anything is read from it; a symbolic link
// counts as what it points to. Opening never blocks (a FIFO without a writer would block
// an ordinary open for ever).
//
// Outputs: an OutputFile is written under a temporary name in the folder of its final
// path and renamed onto it only when complete, so a failure half-way leaves no partial
// file and the file it would have replaced stays whole.

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace files {

// Raises ostrel::Error when path does not name a regular file: "<path>: cannot be opened
// (No such file or directory)", "<path> is a folder, not <what>", "<path> is a FIFO, not <what>",
// ... what names the file the caller expects ("a table file", "a stored report").
void requireRegularFile(const QString& path, const QString& what);

// Opens path for reading when it is a regular file (checked on the opened file, so a
// file swapped for a FIFO in between is refused as well). Raises ostrel::Error as
// requireRegularFile does, or when it cannot be opened.
std::unique_ptr<QFile> openRegularFile(const QString& path, const QString& what);

// True when a and b name the same existing file, also through links or other spellings.
bool sameFile(const QString& a, const QString& b);

// Raises ostrel::Error when output names the same file as one of inputs.
void refuseOutputOverInput(const QString& output, const QStringList& inputs);

class OutputFile {
public:
    // Reserves a temporary file beside path: hidden, unique per process and call, private
    // to the user while it is written. Raises ostrel::Error when the folder takes no file.
    explicit OutputFile(const QString& path);
    // Removes the temporary file unless commit() has run.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& path() const { return m_path; }
    // Where to write; complete it, then call commit().
    const QString& tempPath() const { return m_temp; }
    // Gives the temporary the mode of a new file (or of the file it replaces) and renames
    // it onto path. Raises ostrel::Error when that fails; the temporary is then removed.
    void commit();

private:
    QString m_path;
    QString m_temp;
    bool m_committed = false;
};

}  // namespace files
