#include "jobdata/open_job/job_row.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The usual memo line from p to end: blanks, an optional sign, digits and blanks. value
// receives its number as memoLineInteger reads it, 0 when it is none; the result is where
// the reading stopped, end for a line of that kind.
const char* plainInteger(const char* p, const char* end, std::int32_t& value) {
    while (p != end && isBlank(*p)) {
        ++p;
    }
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) {
        ++p;
    }
    const char* const digits = p;
    std::int64_t v = 0;
    while (p != end && *p >= '0' && *p <= '9') {
        v = std::min<std::int64_t>(v * 10 + (*p - '0'), std::int64_t(1) << 32);
        ++p;
    }
    const char* const afterDigits = p;
    while (p != end && isBlank(*p)) {
        ++p;
    }
    v = negative ? -v : v;
    value = afterDigits != digits && v >= std::numeric_limits<std::int32_t>::min() &&
                    v <= std::numeric_limits<std::int32_t>::max()
                ? std::int32_t(v)
                : 0;
    return p;
}

// The memo's text as a whole never shows the mark; inside a line it is a character.
QByteArrayView withoutByteOrderMark(QByteArrayView memo) {
    return memo.startsWith(QByteArrayView(kByteOrderMark)) ? memo.sliced(3) : memo;
}

// A hash of a name that names equal without regard to case share: of each character's
// case folding. Nothing for a name with a surrogate, which folds as a pair.
std::optional<std::uint32_t> foldedHash(const QString& name) {
    std::uint32_t h = 2166136261u;
    for (const QChar c : name) {
        char16_t folded = c.unicode();
        if (folded < 0x80) {
            folded = folded >= u'A' && folded <= u'Z' ? char16_t(folded + 32) : folded;
        } else if (c.isSurrogate()) {
            return std::nullopt;
        } else {
            folded = c.toCaseFolded().unicode();
        }
        h = (h ^ folded) * 16777619u;
    }
    return h;
}

// Equal without regard to case, as QString::compare finds it; the usual ASCII names without
// its machinery.
bool equalIgnoringCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return false;
    }
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = p[i].unicode();
        char16_t y = q[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        }
        x = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
        y = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

ColumnLookup::ColumnLookup(const QStringList& names) : m_names(names) {
    std::size_t size = 16;
    while (size < 2 * std::size_t(names.size())) {
        size *= 2;
    }
    m_slots.assign(size, 0);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<std::uint32_t> h = foldedHash(names[i]);
        if (!h) {
            m_slots.clear();  // searched name by name
            return;
        }
        // The first of equal names keeps the place: a later one is never found.
        if (find(names, names[i]) >= 0) {
            continue;
        }
        std::size_t at = *h & (size - 1);
        while (m_slots[at] != 0) {
            at = (at + 1) & (size - 1);
        }
        m_slots[at] = std::int32_t(i + 1);
    }
}

qsizetype ColumnLookup::find(const QStringList& names, const QString& name) const {
    if (m_slots.empty() || names.constData() != m_names.constData() ||
        names.size() != m_names.size()) {
        return columnIndex(names, name);
    }
    const std::optional<std::uint32_t> h = foldedHash(name);
    if (!h) {
        return columnIndex(names, name);
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = *h & mask; m_slots[at] != 0; at = (at + 1) & mask) {
        if (equalIgnoringCase(names[m_slots[at] - 1], name)) {
            return m_slots[at] - 1;
        }
    }
    return -1;
}

std::int32_t rowInteger(const JobRow& row, const QString& name) {
    const QVariant v = row.value(name);
    if (!v.isValid() || v.isNull()) {
        return 0;
    }
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) {
                return 0;
            }
            return std::int32_t(std::nearbyint(d));
        }
        case QMetaType::QString: {
            bool ok = false;
            const int value = v.toString().toInt(&ok, 10);
            return ok ? value : 0;
        }
        case QMetaType::QByteArray:
            return memoLineInteger(withoutByteOrderMark(v.toByteArray()));
        default: {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            return ok ? std::int32_t(n) : 0;
        }
    }
}

QString rowText(const JobRow& row, const QString& name) {
    const QVariant v = row.value(name);
    if (v.typeId() == QMetaType::QByteArray) {
        return QString::fromUtf8(v.toByteArray());
    }
    return v.isNull() ? QString() : v.toString();
}

QByteArray rowMemo(const JobRow& row, const QString& name) {
    const QVariant v = row.value(name);
    if (v.typeId() == QMetaType::QByteArray) {
        return v.toByteArray();
    }
    return v.isNull() ? QByteArray() : v.toString().toUtf8();
}

TextLineCursor memoLines(QByteArrayView memo) {
    return TextLineCursor(withoutByteOrderMark(memo));
}

bool MemoIntegers::next(std::int32_t& value) {
    QByteArrayView line;
    if (!m_lines.next(line)) {
        return false;
    }
    value = memoLineInteger(line);
    return true;
}

QString memoLineText(QByteArrayView line) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(line);
}

bool decimalInteger(QByteArrayView text, std::int32_t& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) {
        return false;
    }
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) {
            return false;
        }
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = std::int32_t(v);
    return true;
}

std::int32_t memoLineInteger(QByteArrayView line) {
    // The usual line read in one pass; any other line the long way below.
    {
        std::int32_t value = 0;
        if (plainInteger(line.data(), line.data() + line.size(), value) ==
            line.data() + line.size()) {
            return value;
        }
    }
    if (std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
        // Blanks and digits beyond ASCII are the text library's to judge.
        bool ok = false;
        const int value = memoLineText(line).toInt(&ok, 10);
        return ok ? value : 0;
    }
    // The text library reads a number up to a zero byte and ignores the rest.
    const qsizetype zero = line.indexOf('\0');
    if (zero >= 0) {
        line = line.first(zero);
    }
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(line[end - 1])) {
        --end;
    }
    std::int32_t value = 0;
    return decimalInteger(line.sliced(begin, end - begin), value) ? value : 0;
}
