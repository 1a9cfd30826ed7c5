#pragma once
// Whole-file reads and writes for fixtures: a settings file, a damaged table, a picture.

#include <QByteArray>
#include <QFile>
#include <QString>

// Replaces path with bytes; false when the file cannot be written.
inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The bytes of path; empty when it cannot be read.
inline QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
