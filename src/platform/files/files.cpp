// File routines of the working copies. The copy goes through a temporary file in the
// destination folder that is renamed over the real name only once it is complete, so an
// interrupted or failed copy leaves the previous working copy as it was. An installation's
// folder is not ours: what it names may be a link to a device, a FIFO or another user's
// file, so every routine here looks at what a name really is before it reads or removes.
#include "platform/files/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/core/error.h"
#include "platform/files/files_detail.h"
#include "platform/files/native_name.h"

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
    if (isFolder(folder))
        return folder;
    if (folder.startsWith(QLatin1Char('/')))
        return resolveNoCase(QStringLiteral("/"), folder.mid(1));
    return resolveNoCase(QStringLiteral("./"), folder);
}

QByteArray nativePath(const QString& path) {
    return files::systemName(normalized(path));
}

}  // namespace

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The file path leads to (a link followed): true when it is a regular file.
bool regularFile(const QString& path, struct stat* st) {
    return ::stat(nativePath(path).constData(), st) == 0 && S_ISREG(st->st_mode);
}

qint64 twoSecondTime(const struct stat& st) {
    // Whole offsets of every time zone keep the 2-second grid in local time as well.
    return static_cast<qint64>(st.st_mtim.tv_sec) & ~qint64{1};
}

// A whole-second time: what a file system that keeps whole or 2-second times gives back.
bool wholeSecond(const struct timespec& t) {
    return t.tv_nsec == 0;
}

// True when the copy's time is the source's cut to a coarser decimal step (a file system
// that keeps microseconds, say).
bool cutFrom(const struct timespec& copy, const struct timespec& source) {
    if (copy.tv_sec != source.tv_sec)
        return false;
    long step = 1;
    while (step < 1000000000L && copy.tv_nsec % (step * 10) == 0)
        step *= 10;
    return source.tv_nsec - source.tv_nsec % step == copy.tv_nsec;
}

// Copies keep the source's exact time, so on Linux the two are equal to the nanosecond and a
// table rewritten within the same 2-second slot is still seen as new. Where a file system
// cannot hold that time, the copy (or the source) comes back rounded; then the 2-second rule
// decides, or every refresh would copy again.
bool sameTime(const struct timespec& source, const struct timespec& copy) {
    if (source.tv_sec == copy.tv_sec && source.tv_nsec == copy.tv_nsec)
        return true;
    if ((source.tv_sec & ~time_t{1}) != (copy.tv_sec & ~time_t{1}))
        return false;
    return wholeSecond(source) || wholeSecond(copy) || cutFrom(copy, source);
}

// The bytes of the open regular file st that make up its content.
qint64 contentSize(const QString& path, const struct stat& st, const ContentLength& length) {
    const qint64 declared = length ? length(path) : -1;
    return declared < 0 ? static_cast<qint64>(st.st_size)
                        : std::min<qint64>(declared, static_cast<qint64>(st.st_size));
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Deeper than any working folder gets; a tree deeper than this is left standing rather than
// followed down without bound.
constexpr int kMaxRemoveDepth = 64;

// Removes every entry of the open folder dirFd, never following a link.
bool removeInside(int dirFd, int depth) {
    if (depth > kMaxRemoveDepth)
        return false;
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW: a folder swapped for a link since the look is not entered.
            const Descriptor sub(
                ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.fd < 0 || !removeInside(sub.fd, depth + 1) ||
                ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0) {
                ok = false;
            }
        } else if (::unlinkat(dirFd, name.constData(), 0) != 0) {
            ok = false;
        }
    }
    return ok;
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
        // Through the system's own calls: a folder's name need not be UTF-8.
        struct stat st {};
        if (::stat(nativePath(current + part).constData(), &st) == 0) {
            found = part;
        } else if (DIR* dir = ::opendir(nativePath(current).constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                const QString candidate = files::nameFromSystem(QByteArray(entry->d_name));
                if (candidate != QLatin1String(".") && candidate != QLatin1String("..") &&
                    candidate.compare(part, Qt::CaseInsensitive) == 0) {
                    found = candidate;
                    break;
                }
            }
            ::closedir(dir);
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

NoCaseFolder::NoCaseFolder(const QString& folder) : m_folder(AddPathDelimiter(normalized(folder))) {
    if (DIR* dir = ::opendir(nativePath(m_folder).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = files::nameFromSystem(QByteArray(entry->d_name));
            if (name == QLatin1String(".") || name == QLatin1String("..")) {
                continue;
            }
            m_names.insert(name);
            const QString folded = name.toCaseFolded();
            if (!m_folded.contains(folded)) {
                m_folded.insert(folded, name);
            }
        }
        ::closedir(dir);
    }
}

QString NoCaseFolder::resolve(const QString& name) const {
    const QString plain = normalized(name);
    if (plain.isEmpty() || plain.contains(QLatin1Char('/')) || plain == QLatin1String(".") ||
        plain == QLatin1String("..")) {
        return resolveNoCase(m_folder, name);
    }
    if (m_names.contains(plain)) {
        return m_folder + plain;
    }
    const auto it = m_folded.constFind(plain.toCaseFolded());
    return m_folder + (it != m_folded.constEnd() ? *it : plain);
}

void ListFiles(const QString& mask, QStringList& list) {
    QString folder, pattern;
    splitMask(mask, folder, pattern);
    folder = resolveFolderNoCase(folder);
    const QRegularExpression rx = patternRegex(pattern);
    DIR* dir = ::opendir(files::systemName(folder).constData());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const QString name = files::nameFromSystem(QByteArray(entry->d_name));
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!rx.match(name).hasMatch())
            continue;
        struct stat st {};
        if (!regularFile(folder + name, &st))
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
    if (::stat(nativePath(path).constData(), &st) != 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(twoSecondTime(st));
}

namespace detail {

bool copyFile(const QString& source, const QString& destination, const ContentLength& length,
              const std::function<bool(qint64)>& afterChunk) {
    // A look before opening keeps devices closed (opening some has effects of its own); the
    // look at the open descriptor below is the one that counts.
    struct stat st {};
    if (!regularFile(source, &st))
        return false;
    // O_NONBLOCK: should the name have become a FIFO meanwhile, opening it does not wait for
    // a writer.
    const Descriptor in(
        ::open(nativePath(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const qint64 size = contentSize(source, st, length);

    const QFileInfo dstInfo(normalized(destination));
    const QByteArray dst = files::systemName(dstInfo.absoluteFilePath());
    const QByteArray temp =
        files::systemName(dstInfo.absolutePath() + QStringLiteral("/.") + dstInfo.fileName() +
                          QLatin1Char('.') + QString::number(::getpid()) + QStringLiteral(".part"));
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int outFd = ::open(temp.constData(), flags, 0600);
    if (outFd < 0 && errno == EEXIST) {
        // Left by an earlier run that had the same process id; a link there goes itself.
        ::unlink(temp.constData());
        outFd = ::open(temp.constData(), flags, 0600);
    }
    if (outFd < 0)
        return false;
    Descriptor out(outFd);
    auto abandon = [&] {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(temp.constData());
        return false;
    };

    qint64 copied = 0;
    // The kernel copies between the two files where it can, which spares the pass through a
    // buffer of ours; another file system (or an old kernel) falls back to reading and
    // writing. Either way no more than the content at opening is read: a file that grows
    // meanwhile is copied as it was, and its new time brings the rest next time; what lies
    // past the content (a sparse tail of gigabytes) is never read.
    const qint64 step = afterChunk ? (1 << 16) : (16 << 20);
    bool byKernel = true;
    QByteArray buffer;
    while (copied < size) {
        const qint64 want = std::min(step, size - copied);
        ssize_t n = 0;
        if (byKernel) {
            n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, static_cast<std::size_t>(want),
                                  0);
            if (n < 0 && copied == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                byKernel = false;
                buffer.resize(1 << 16);
                continue;
            }
        } else {
            n = ::read(in.fd, buffer.data(),
                       static_cast<std::size_t>(std::min<qint64>(want, buffer.size())));
            if (n > 0 && !writeAll(out.fd, buffer.constData(), n))
                return abandon();
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon();
        if (n == 0)
            break;
        copied += n;
        if (afterChunk && !afterChunk(copied))
            return abandon();
    }
    if (copied != size)
        return abandon();  // the source shrank under us
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (::futimens(out.fd, times) != 0)
        return abandon();
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0 || ::rename(temp.constData(), dst.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

}  // namespace detail

bool SourceDiffers(const QString& source, const QString& destination, const ContentLength& length) {
    struct stat src {};
    if (!regularFile(source, &src))
        return false;
    struct stat dst {};
    if (::stat(nativePath(destination).constData(), &dst) != 0)
        return true;
    if (!sameTime(src.st_mtim, dst.st_mtim))
        return true;
    return dst.st_size != src.st_size && dst.st_size != contentSize(source, src, length);
}

bool CopyIfChanged(const QString& source, const QString& destination, const ContentLength& length) {
    return SourceDiffers(source, destination, length) &&
           detail::copyFile(source, destination, length, {});
}

bool CopyFileOver(const QString& source, const QString& destination, const ContentLength& length) {
    return detail::copyFile(source, destination, length, {});
}

void RemovePartialCopies(const QString& folder) {
    static const QRegularExpression partName(QStringLiteral("^\\..+\\.([0-9]{1,9})\\.part$"));
    QString p = normalized(folder);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);  // a trailing separator would have a link followed
    const QByteArray native = files::systemName(p);
    // The folder itself, never what a link in its place leads to; names are removed relative
    // to it, so that a folder swapped meanwhile is not the one emptied.
    const Descriptor dirFd(
        ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dirFd.fd < 0)
        return;
    const int listFd = ::dup(dirFd.fd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const QRegularExpressionMatch m =
            partName.match(files::nameFromSystem(QByteArray(entry->d_name)));
        if (!m.hasMatch())
            continue;
        const pid_t pid = static_cast<pid_t>(m.captured(1).toLong());
        // A process that runs (ours, or one we may not signal) may be writing it still.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            leftovers.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : leftovers) {
        struct stat st {};
        if (::fstatat(dirFd.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd.fd, name.constData(), 0);
        }
    }
}

bool MakePrivatePath(const QString& path) {
    QString p = normalized(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    struct stat st {};
    if (p.isEmpty() || ::stat(files::systemName(p).constData(), &st) == 0)
        return !p.isEmpty() && S_ISDIR(st.st_mode);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !MakePrivatePath(p.left(slash)))
        return false;
    if (::mkdir(files::systemName(p).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::stat(files::systemName(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsOwnFolder(const QString& path) {
    QString p = normalized(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    struct stat st {};
    return ::lstat(files::systemName(p).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid();
}

bool RemoveTree(const QString& path) {
    QString p = normalized(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QByteArray native = files::systemName(p);
    struct stat st {};
    if (p.isEmpty() || ::lstat(native.constData(), &st) != 0)
        return !p.isEmpty() && errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native.constData()) == 0;
    {
        const Descriptor dir(
            ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.fd < 0)
            return false;
        removeInside(dir.fd, 0);
    }
    return ::rmdir(native.constData()) == 0;
}

bool isSafeName(const QString& name) {
    if (name == QLatin1String(".") || name == QLatin1String(".."))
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
