#pragma once
// Reading only what is a file, and writing so that nothing is lost.
//
// Inputs: a path that names a folder, a FIFO, a device (/dev/zero) or a socket is refused
// with a message that says what it is, before anything is read from it; a symbolic link
// counts as what it points to. Opening never blocks (a FIFO without a writer would block
// an ordinary open for ever).
// Names reach the system as the bytes they were given (native_name.h).
//
// Outputs take their own road (output_road.h).

#include <QFile>
#include <QString>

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

}  // namespace files
