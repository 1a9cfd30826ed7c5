#pragma once
// File names as the system gives them: bytes, not necessarily UTF-8.
//
// A name that is valid UTF-8 is held as its text. Every byte that does not decode is held
// as one lone surrogate, U+DC80 + byte (0x80..0xFF), which no valid UTF-8 ever yields; the
// name is turned back into the same bytes where it meets the system. Qt's own file classes
// would turn such a byte into a replacement character, so a name of this kind reaches the
// system only through systemName().

#include <QByteArray>
#include <QString>

#include <string>

namespace files {

// The bytes of a name (a command-line argument, a folder entry) as a QString that keeps
// every byte.
QString nameFromSystem(const QByteArray& bytes);

// The bytes the system knows name by: the reverse of nameFromSystem(), UTF-8 otherwise.
QByteArray systemName(const QString& name);
inline std::string systemNameString(const QString& name) {
    return systemName(name).toStdString();
}

}  // namespace files
