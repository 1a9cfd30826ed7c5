// File routines of the working copies. The copy goes through a temporary file in the
// destination folder that is renamed over the real name only once it is complete, so an
// interrupted or failed copy leaves the previous working copy as it was.
#include "platform/files/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/core/error.h"
#include "platform/files/files_detail.h"

namespace files {

QString normalized(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

namespace {

// Splits a mask into its folder (with separator, "./" when none) and its pattern.
void splitMask(const QString& mask, QString& folder, QString& pattern) {
    const QString m = normalized(mask);
    const int slash = m.lastIndexOf(QLatin1Char('/'));
    folder = slash < 0 ? QStringLiteral("./") : m.left(slash + 1);
    pattern = m.mid(slash + 1);
}

QRegularExpression patternRegex(const QString& pattern) {
    QString p = pattern;
    // "job.*" also names a file without extension, as the old shell masks did.
    const bool anyExtension = p.endsWith(QLatin1String(".*"));
    QString rx = QRegularExpression::wildcardToRegularExpression(p);
    if (anyExtension) {
        const QString stem = QRegularExpression::wildcardToRegularExpression(p.chopped(2));
        rx = QStringLiteral("(?:%1)|(?:%2)").arg(rx, stem);
    }
    return QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption);
}

QString resolveFolderNoCase(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return folder;
    if (folder.startsWith(QLatin1Char('/')))
        return resolveNoCase(QStringLiteral("/"), folder.mid(1));
    return resolveNoCase(QStringLiteral("./"), folder);
}

bool isDirectory(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

QString AddPathDelimiter(const QString& path) {
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString resolveNoCase(const QString& folder, const QString& name) {
    QString current = AddPathDelimiter(normalized(folder));
    const QStringList parts = normalized(name).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool last = i == parts.size() - 1;
        QString found;
        if (QFileInfo::exists(current + part)) {
            found = part;
        } else if (QDir dir(current); dir.exists()) {
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
            }
        }
        if (found.isEmpty()) {
            // Nothing matches: the rest keeps the spelling it was given.
            QStringList rest = parts.mid(i);
            return current + rest.join(QLatin1Char('/')) +
                   (normalized(name).endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
        }
        current += found;
        if (!last)
            current += QLatin1Char('/');
    }
    if (parts.isEmpty())
        return current;
    if (normalized(name).endsWith(QLatin1Char('/')))
        current += QLatin1Char('/');
    return current;
}

void ListFiles(const QString& mask, QStringList& list) {
    QString folder, pattern;
    splitMask(mask, folder, pattern);
    folder = resolveFolderNoCase(folder);
    const QRegularExpression rx = patternRegex(pattern);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!rx.match(name).hasMatch())
            continue;
        if (isDirectory(folder + name))
            continue;
        list.append(name);
    }
    ::closedir(dir);
}

void DeleteFiles(const QString& mask) {
    QString folder, pattern;
    splitMask(mask, folder, pattern);
    folder = resolveFolderNoCase(folder);
    QStringList names;
    ListFiles(mask, names);
    for (const QString& name : names)
        QFile::remove(folder + name);
}

QDateTime FileDateTime(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(normalized(path)).constData(), &st) != 0)
        return {};
    // Whole offsets of every time zone keep the 2-second grid in local time as well.
    const qint64 secs = static_cast<qint64>(st.st_mtim.tv_sec) & ~qint64{1};
    return QDateTime::fromSecsSinceEpoch(secs);
}

namespace detail {

bool copyFile(const QString& source, const QString& destination,
              const std::function<bool(qint64)>& afterChunk) {
    const QString src = normalized(source);
    const QString dst = normalized(destination);
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QDateTime sourceTime = QFileInfo(src).fileTime(QFileDevice::FileModificationTime);

    const QFileInfo dstInfo(dst);
    const QString tempPath = dstInfo.absolutePath() + QStringLiteral("/.") + dstInfo.fileName() +
                             QStringLiteral(".part");
    QFile out(tempPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    auto abandon = [&] {
        out.close();
        QFile::remove(tempPath);
        return false;
    };
    qint64 copied = 0;
    // The kernel copies between the two files where it can, which spares the pass through a
    // buffer of ours; another file system (or an old kernel) falls back to reading and writing.
    const qint64 step = afterChunk ? (1 << 16) : (16 << 20);
    bool byKernel = true;
    while (byKernel) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr,
                                            static_cast<std::size_t>(step), 0);
        if (n < 0) {
            if (copied == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                byKernel = false;
                break;
            }
            return abandon();
        }
        if (n == 0)
            break;
        copied += n;
        if (afterChunk && !afterChunk(copied))
            return abandon();
    }
    QByteArray buffer(byKernel ? 0 : (1 << 16), Qt::Uninitialized);
    while (!byKernel) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return abandon();
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return abandon();
        copied += n;
        if (afterChunk && !afterChunk(copied))
            return abandon();
    }
    if (copied != in.size())
        return abandon();  // the source changed under us
    if (!out.flush() || !out.setFileTime(sourceTime, QFileDevice::FileModificationTime)) {
        return abandon();
    }
    out.close();
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(dst).constData()) !=
        0) {
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

}  // namespace detail

bool CopyIfChanged(const QString& source, const QString& destination) {
    const QDateTime a = FileDateTime(source);
    const QDateTime b = FileDateTime(destination);
    if (a == b)
        return false;  // equal times, or both missing
    if (!a.isValid())
        return false;
    return detail::copyFile(source, destination, {});
}

bool isSafeName(const QString& name) {
    if (name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

}  // namespace files
