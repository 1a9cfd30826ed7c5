#pragma once
// Splitting text into lines the way the press's files and memos break them: at CR, LF or
// CR LF. A break at the very end opens no further line; empty text has no lines.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The lines of text.
QStringList splitTextLines(const QString& text);

// The lines of 8-bit text (a memo's bytes) one at a time, as views into the text: nothing
// is copied, so the text must outlive the cursor and the lines it gave.
class TextLineCursor {
public:
    explicit TextLineCursor(QByteArrayView text) : m_text(text) {}
    // The next line, without its break; false (line untouched) after the last one.
    bool next(QByteArrayView& line);

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};
