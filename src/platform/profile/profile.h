#pragma once
// Private-profile (INI) files as the settings file needs them.
//
// Supported: "[section]" lines and "key=value" entries; section and key names are matched
// without regard to case; blanks around section names, keys and values are not part of
// them; values are read up to kMaxValueLength characters; lines starting with ';' are
// comments and never match a key. The file is 8-bit text (Windows-1252) with CR LF or LF
// line ends; lines that are not touched by a write keep their bytes, and a rewritten file
// keeps the line end it had (LF for a new file). A line whose text Windows-1252 cannot hold
// (or whose Windows-1252 bytes would pass for UTF-8) is written in UTF-8, and a line that
// is valid UTF-8 outside ASCII is read as UTF-8, so every value reads back as written.
//
// Not supported: quoted values (quotes are part of the value), escape sequences, keys that
// stand before the first section.
//
// Reading never creates the file; a missing file reads as empty. The file is created by the
// first write. Every save replaces the whole file atomically (a temporary file in the same
// folder, then a rename), so a crash or a full disk leaves either the old or the new file.
// A refused write raises ostrel::Error("Unable to write to <full path>").

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace profile {

inline constexpr int kMaxValueLength = 2047;

// A file loaded into memory, changed there and saved as a whole. Several changes that belong
// together (delete a section, then write it anew) are saved in one replacement.
class ProfileFile {
public:
    // Loads path; a missing file gives an empty profile. An existing file that cannot be
    // read also reads as empty, but save() then refuses to replace it, so that what it holds
    // is never lost.
    explicit ProfileFile(const QString& path);

    // A profile of the given bytes, as if read from path (fuzzing, tests).
    ProfileFile(const QString& path, const QByteArray& bytes);

    const QString& path() const { return m_path; }
    // The bytes save() would write.
    QByteArray bytes() const;

    // Value of key in section, or defaultValue when the section or key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // The entries of section as "key=value" lines (key and value trimmed), in file order;
    // lines of the section without '=' are listed as they stand. Empty for a missing section.
    QStringList readSection(const QString& section) const;
    bool hasSection(const QString& section) const;

    // Replaces the value in place when the key exists in the section, else appends the entry
    // to the section; a missing section is appended at the end of the file.
    void writeString(const QString& section, const QString& key, const QString& value);
    // Removes the section header and every line up to the next section.
    void deleteSection(const QString& section);
    // Replaces every section of that name by one holding entries (key, value) in order,
    // appended at the end of the file; no entries removes the section. Takes time in
    // proportion to the file and the entries, where as many writeString calls would search
    // the section written so far for every key.
    void replaceSection(const QString& section,
                        const std::vector<std::pair<QString, QString>>& entries);

    // Writes the file atomically; raises ostrel::Error("Unable to write to <full path>").
    void save() const;

private:
    struct Line {
        QString text;    // the line as decoded, without its line end
        QByteArray raw;  // the line's bytes as read; empty for a line made by a write
        bool changed = false;
    };
    // First line index of the section header, -1 when missing.
    int findSection(const QString& section) const;
    // One past the last line of the section that starts at header.
    int sectionEnd(int header) const;
    int findKey(int header, const QString& key) const;
    void parse(const QByteArray& bytes);

    QString m_path;
    std::vector<Line> m_lines;
    QByteArray m_lineEnd = "\n";
    bool m_unreadable = false;
};

// One-call forms: each opens the file, acts and (for writes) saves it at once.
QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
QStringList readSection(const QString& path, const QString& section);
void writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value);
void deleteSection(const QString& path, const QString& section);

}  // namespace profile
