#pragma once
// Splitting text into lines the way the press's files and memos break them.

#include <QString>
#include <QStringList>

// The lines of text, split at CR, LF or CR LF. A break at the very end opens no further
// line; empty text has no lines.
QStringList splitTextLines(const QString& text);
