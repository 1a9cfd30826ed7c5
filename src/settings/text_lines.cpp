#include "settings/text_lines.h"

#include <algorithm>

QStringList splitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

bool TextLineCursor::next(QByteArrayView& line) {
    const qsizetype size = m_text.size();
    if (m_pos >= size)
        return false;
    const char* begin = m_text.data();
    const char* end = begin + size;
    const char* at =
        std::find_if(begin + m_pos, end, [](char c) { return c == '\r' || c == '\n'; });
    line = QByteArrayView(begin + m_pos, at - (begin + m_pos));
    if (at == end) {
        m_pos = size;
        return true;
    }
    m_pos = at - begin + 1;
    if (*at == '\r' && m_pos < size && begin[m_pos] == '\n')
        ++m_pos;
    return true;
}
