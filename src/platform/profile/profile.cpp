#include "platform/profile/profile.h"

#include "platform/core/codepage.h"
#include "platform/core/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace profile {
namespace {

constexpr int kCodePage = 1252;

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// A line outside ASCII that is valid UTF-8 was written as UTF-8 (see encode); any other line
// is Windows-1252. Real Windows-1252 text is practically never valid UTF-8: that takes an
// accented capital or symbol followed by exactly the right number of bytes from 0x80 to 0xBF.
QString decode(const QByteArray& bytes) {
    if (!isAscii(bytes) && isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return QString::fromStdString(ostrel::decodeCodePage(
        std::string_view(bytes.constData(), size_t(bytes.size())), kCodePage));
}

// Windows-1252 as the file has always been written, unless the line would not read back
// as it was (a character the code page lacks, a folder named in Cyrillic, say, or bytes that
// would pass for UTF-8): then the whole line is UTF-8, which decode recognises.
QByteArray encode(const QString& text) {
    const std::string page = ostrel::encodeCodePage(text.toStdString(), kCodePage);
    const QByteArray bytes(page.data(), qsizetype(page.size()));
    if (decode(bytes) == text && (isAscii(bytes) || !isUtf8(bytes)))
        return bytes;
    return text.toUtf8();
}

std::string fullPath(const QString& path) {
    return QFileInfo(path).absoluteFilePath().toStdString();
}

[[noreturn]] void refuseWrite(const QString& path) {
    throw ostrel::Error("Unable to write to " + fullPath(path));
}

// Section name of a header line, or a null string when the line is not one.
QString headerName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return QString();
    }
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    if (name.isNull()) {
        name = QStringLiteral("");  // "[]" is a header too
    }
    return name;
}

bool isComment(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Key of an entry line (trimmed), or a null string when the line is no entry.
QString entryKey(const QString& line) {
    if (isComment(line)) {
        return QString();
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return QString();
    }
    QString key = line.left(eq).trimmed();
    return key.isNull() ? QStringLiteral("") : key;
}

QString entryValue(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return line.mid(eq + 1).trimmed().left(kMaxValueLength);
}

}  // namespace

ProfileFile::ProfileFile(const QString& path) : m_path(path) {
    QFile file(path);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    parse(bytes);
}

ProfileFile::ProfileFile(const QString& path, const QByteArray& bytes) : m_path(path) {
    parse(bytes);
}

void ProfileFile::parse(const QByteArray& bytes) {
    if (bytes.contains("\r\n")) {
        m_lineEnd = "\r\n";
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0) {
            end = bytes.size();
        }
        if (end > start && bytes.at(end - 1) == '\r') {
            --end;
        }
        QByteArray raw = bytes.mid(start, end - start);
        m_lines.push_back(Line{decode(raw), raw, false});
        start = next;
    }
}

int ProfileFile::findSection(const QString& section) const {
    const QString wanted = section.trimmed();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const QString name = headerName(m_lines[i].text);
        if (!name.isNull() && sameName(name, wanted)) {
            return int(i);
        }
    }
    return -1;
}

int ProfileFile::sectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < m_lines.size() && headerName(m_lines[i].text).isNull()) {
        ++i;
    }
    return int(i);
}

int ProfileFile::findKey(int header, const QString& key) const {
    const QString wanted = key.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString k = entryKey(m_lines[size_t(i)].text);
        if (!k.isNull() && sameName(k, wanted)) {
            return i;
        }
    }
    return -1;
}

bool ProfileFile::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const int header = findSection(section);
    if (header < 0) {
        return defaultValue;
    }
    const int line = findKey(header, key);
    return line < 0 ? defaultValue : entryValue(m_lines[size_t(line)].text);
}

QStringList ProfileFile::readSection(const QString& section) const {
    QStringList entries;
    const int header = findSection(section);
    if (header < 0) {
        return entries;
    }
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString& text = m_lines[size_t(i)].text;
        if (text.trimmed().isEmpty() || isComment(text)) {
            continue;
        }
        const QString key = entryKey(text);
        entries << (key.isNull() ? text.trimmed() : key + QLatin1Char('=') + entryValue(text));
    }
    return entries;
}

// A line break inside a name or value would end the entry early and let the rest of it
// stand as lines of their own (a new section, say); it is written as a blank.
static QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString entry = oneLine(key) + QLatin1Char('=') + oneLine(value);
    const int header = findSection(section);
    if (header < 0) {
        m_lines.push_back(Line{QLatin1Char('[') + oneLine(section) + QLatin1Char(']'), {}, true});
        m_lines.push_back(Line{entry, {}, true});
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        m_lines[size_t(line)] = Line{entry, {}, true};
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay
    // where they are.
    int at = sectionEnd(header);
    while (at > header + 1 && m_lines[size_t(at - 1)].text.trimmed().isEmpty()) {
        --at;
    }
    m_lines.insert(m_lines.begin() + at, Line{entry, {}, true});
}

void ProfileFile::deleteSection(const QString& section) {
    // Every section of that name goes, so that a duplicate cannot surface with stale entries.
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        const int end = sectionEnd(header);
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
    }
}

void ProfileFile::replaceSection(const QString& section,
                                 const std::vector<std::pair<QString, QString>>& entries) {
    deleteSection(section);
    if (entries.empty()) {
        return;
    }
    m_lines.reserve(m_lines.size() + entries.size() + 1);
    m_lines.push_back(Line{QLatin1Char('[') + oneLine(section) + QLatin1Char(']'), {}, true});
    for (const auto& [key, value] : entries) {
        m_lines.push_back(Line{oneLine(key) + QLatin1Char('=') + oneLine(value), {}, true});
    }
}

QByteArray ProfileFile::bytes() const {
    QByteArray out;
    for (const Line& line : m_lines) {
        out += line.changed ? encode(line.text) : line.raw;
        out += m_lineEnd;
    }
    return out;
}

void ProfileFile::save() const {
    const QFileInfo info(m_path);
    // A file marked read-only is refused even where the user could replace it anyway
    // (the superuser, or a writable folder), as the user asked for it to stay as it is.
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (m_unreadable || (info.exists() && (!info.isFile() || !info.isWritable() ||
                                           !(info.permissions() & anyWrite)))) {
        refuseWrite(m_path);
    }
    const QByteArray content = bytes();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        refuseWrite(m_path);
    }
    if (file.write(content) != content.size() || !file.commit()) {
        file.cancelWriting();
        refuseWrite(m_path);
    }
}

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return ProfileFile(path).readString(section, key, defaultValue);
}

QStringList readSection(const QString& path, const QString& section) {
    return ProfileFile(path).readSection(section);
}

void writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value) {
    ProfileFile file(path);
    file.writeString(section, key, value);
    file.save();
}

void deleteSection(const QString& path, const QString& section) {
    ProfileFile file(path);
    if (!file.hasSection(section)) {
        return;  // nothing to delete, and no file is created for it
    }
    file.deleteSection(section);
    file.save();
}

}  // namespace profile
