#include "settings/text_lines.h"

#include <QStringView>

namespace {

// The line of text from pos to the next break, without it; pos moves past the break. The
// one rule of both kinds of text: a break is CR, LF or CR LF.
template <typename View>
View nextLine(View text, qsizetype& pos) {
    const qsizetype start = pos;
    qsizetype at = start;
    while (at < text.size() && text[at] != u'\r' && text[at] != u'\n')
        ++at;
    pos = at + 1;
    if (at < text.size() && text[at] == u'\r' && pos < text.size() && text[pos] == u'\n')
        ++pos;
    return text.sliced(start, at - start);
}

}  // namespace

QStringList splitTextLines(const QString& text) {
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size())
        lines << nextLine(QStringView(text), pos).toString();
    return lines;
}

bool TextLineCursor::next(QByteArrayView& line) {
    if (m_pos >= m_text.size())
        return false;
    line = nextLine(m_text, m_pos);
    return true;
}
