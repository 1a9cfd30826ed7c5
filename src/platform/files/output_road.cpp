/*
 * Checks, opens and commits one output of the program, named by a path or "-" for standard output.
 * outputRefusal and installationTablesRefusal decide before anything is written whether a name may
 * be used: it must not be a folder, a block device or a read-only file, not one of the inputs (the
 * same file, or a case-insensitive match of the name in the same folder), and not inside a Data or
 * Meas folder of an installation. OutputRoad then writes either in place (standard output, a FIFO,
 * a socket or another non-regular target) or to a private temporary file beside a regular target,
 * which commit() syncs, gives the old file's mode and renames over it. write() is refused once
 * producerFile() has been called; destruction without commit() removes every temporary file.
 */
#include "platform/files/output_road.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/files/native_name.h"

namespace files {

namespace {

// Turns a path back into its system bytes for a message, so an undecodable byte is shown as it is
// and not as an escape.
std::string shown(const QString& path) {
    return systemNameString(path);
}

// Folder part of a byte path: "job.db" gives ".", "/x" gives "/", "/a/b" gives "/a".
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Relative paths are prefixed with the current folder; if getcwd fails, the path is returned
// unchanged and stays relative.
QByteArray absolute(const QByteArray& path) {
    if (path.startsWith('/'))
        return path;
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr)
        return path;
    QByteArray out(buf);
    if (!out.endsWith('/'))
        out += '/';
    return out + path;
}

// The path that path leads to through any symbolic links, the last one included, also when
// the end of the chain does not exist. Sets err (ELOOP) and returns empty on a loop.
QByteArray followLinks(QByteArray path, int& err) {
    // err is reset first, so a caller can test it even when the path resolves at once.
    err = 0;
    path = absolute(path);
    // Trailing slashes are dropped so that lstat looks at the entry itself; for example "out/"
    // under /home/u becomes "/home/u/out". A bare "/" is kept.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // Forty hops are taken as a loop and reported as ELOOP; a missing entry, a non-link or an
    // unreadable link ends the walk with the path reached so far.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf - 1);
        if (n < 0)
            return path;
        const QByteArray link(buf, n);
        // A relative link is taken relative to the folder holding the link, not the current
        // folder.
        path = link.startsWith('/') ? link : parentOf(path) + '/' + link;
    }
    err = ELOOP;
    return {};
}

// The canonical spelling of an existing folder; empty when it does not exist.
QByteArray canonical(const QByteArray& path) {
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray out(real);
    std::free(real);
    return out;
}

// Where an output named path goes: an existing regular file by its real path (the folder of
// the temporary file), anything else that exists as named (a link in /proc/self/fd to a
// pipe names no path of its own, yet opens), a new name at the end of its chain of links.
QByteArray resolveTarget(const QByteArray& path, int& err) {
    err = 0;
    struct stat st {};
    // stat follows links, so this branch sees what a link finally leads to.
    if (::stat(path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return absolute(path);
        // A regular file is named by its real path, so the temporary file lands in the file's own
        // folder and the rename replaces the file rather than the link that led to it.
        const QByteArray real = canonical(path);
        return real.isEmpty() ? absolute(path) : real;
    }
    // A missing name goes to the end of its link chain, so a dangling link gets its target
    // created.
    return followLinks(path, err);
}

bool equalNoCase(const QByteArray& a, const QByteArray& b) {
    // Both names are decoded the same way, so undecodable bytes only match the same bytes, while
    // letters match in any case.
    return nameFromSystem(a).compare(nameFromSystem(b), Qt::CaseInsensitive) == 0;
}

bool isInstallationFolderName(const QByteArray& name) {
    return equalNoCase(name, "Data") || equalNoCase(name, "Meas");
}

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

struct Protected {
    FileId id;
    QByteArray folder;        // Data or Meas as spelled on disk
    QByteArray installation;  // as given or found
};

std::optional<FileId> idOf(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The Data and Meas folders (any case) of installation.
void addProtectedFolders(const QByteArray& installation, std::vector<Protected>& out) {
    // Explicitly named installations need no job table: every Data or Meas entry that stat shows
    // to be a folder is protected. A link to a folder counts, identified by what it leads to.
    DIR* dir = ::opendir(installation.constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (!isInstallationFolderName(name))
            continue;
        const QByteArray folder = installation + '/' + name;
        struct stat st {};
        // The device and inode pair is what outputRefusal compares against, so another spelling or
        // a link to the same folder still matches.
        if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            out.push_back({{st.st_dev, st.st_ino}, name, installation});
    }
    ::closedir(dir);
}

// The entry of folder named name without regard to case, when it is of the kind wanted.
bool hasEntryNoCase(const QByteArray& folder, const QByteArray& name, bool wantFolder,
                    QByteArray* found = nullptr) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool has = false;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (!equalNoCase(entry, name))
            continue;
        struct stat st {};
        // The first entry whose name matches and whose kind (folder or regular file, after
        // following links) fits ends the search; an entry of the wrong kind is skipped.
        if (::stat((folder + '/' + entry).constData(), &st) == 0 &&
            (wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
            has = true;
            if (found)
                *found = folder + '/' + entry;
            break;
        }
    }
    ::closedir(dir);
    return has;
}

// An installation is a folder whose Data folder holds a job table (names in any case).
bool looksLikeInstallation(const QByteArray& folder) {
    QByteArray data;
    return hasEntryNoCase(folder, "Data", true, &data) && hasEntryNoCase(data, "job.db", false);
}

std::vector<Protected> protectedFolders(const OutputRules& rules) {
    std::vector<Protected> out;
    for (const QString& installation : rules.installations) {
        QByteArray folder = absolute(systemName(installation));
        while (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
        // An empty entry is skipped, since absolute("") would name the current folder.
        if (!installation.isEmpty())
            addProtectedFolders(folder, out);
    }
    // An input inside a Data or Meas folder belongs to the installation above that folder.
    for (const QString& input : rules.inputs) {
        QByteArray path = canonical(systemName(input));
        if (path.isEmpty())
            path = absolute(systemName(input));
        // Every ancestor of an input is checked, so an input several levels deep inside Data or
        // Meas still protects both folders of its installation.
        for (QByteArray folder = parentOf(path); folder.size() > 1; folder = parentOf(folder)) {
            if (isInstallationFolderName(nameOf(folder)) && looksLikeInstallation(parentOf(folder)))
                addProtectedFolders(parentOf(folder), out);
        }
    }
    return out;
}

mode_t newFileMode() {
    // umask can only be read by setting it; it is restored at once. A umask of 022 gives 0644.
    const mode_t m = ::umask(0);
    ::umask(m);
    return 0666 & ~m;
}

QString refusal(const QString& path, const std::string& why) {
    return QString::fromStdString(shown(path) + why);
}

}  // namespace

std::optional<QString> outputRefusal(const QString& path, const OutputRules& rules) {
    // "-" is accepted unless binary output would go to a terminal; none of the file checks below
    // apply to it.
    if (path == QLatin1String("-")) {
        if (rules.binary && ::isatty(STDOUT_FILENO))
            return QStringLiteral(
                "standard output is a terminal; redirect it to a file or a pipe for this "
                "binary output");
        return std::nullopt;
    }
    if (path.isEmpty())
        return QStringLiteral("an empty name names no file");
    int err = 0;
    const QByteArray target = resolveTarget(systemName(path), err);
    if (err != 0)
        return refusal(path, std::string(": ") + std::strerror(err));
    struct stat st {};
    // errno is read only right after this stat fails; any error other than ENOENT is reported as
    // it is.
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return refusal(path, std::string(": ") + std::strerror(errno));
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return refusal(path, " is a folder; give the name of a file to write");
        if (S_ISBLK(st.st_mode))
            return refusal(path, " is a block device; it takes no output of this program");
        // A file without any write bit is refused even for a user who could write it anyway.
        // Otherwise AT_EACCESS asks about the effective user and group.
        if (S_ISREG(st.st_mode) &&
            ((st.st_mode & 0222) == 0 ||
             ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0))
            return refusal(path, " is read-only; it is not replaced");
    } else {
        struct stat dir {};
        // A new file needs an existing folder; its own parent is not created here.
        const QByteArray folder = parentOf(target);
        if (::stat(folder.constData(), &dir) != 0)
            return refusal(path, std::string(": cannot be created (") + std::strerror(errno) + ")");
        if (!S_ISDIR(dir.st_mode))
            return refusal(path,
                           std::string(": cannot be created (") + std::strerror(ENOTDIR) + ")");
    }

    const QByteArray targetFolder = canonical(parentOf(target));
    const std::optional<FileId> targetId = exists ? idOf(target) : std::nullopt;
    const std::optional<FileId> folderId = idOf(targetFolder);
    for (const QString& input : rules.inputs) {
        int inputErr = 0;
        const QByteArray in = resolveTarget(systemName(input), inputErr);
        if (inputErr != 0)
            continue;
        const std::optional<FileId> inputId = idOf(in);
        // sameFile catches hard links and links to an input; sameName catches an output that a
        // case-insensitive lookup of the input would find in that same folder.
        const bool sameFile = targetId && inputId && *targetId == *inputId;
        // A case-insensitive lookup of the input's name would find the output there.
        const bool sameName =
            folderId && idOf(parentOf(in)) == folderId && equalNoCase(nameOf(in), nameOf(target));
        if (sameFile || sameName)
            return refusal(path,
                           " is the input " + shown(input) + "; give another name for the output");
    }

    const std::vector<Protected> folders = protectedFolders(rules);
    if (!folders.empty() && !targetFolder.isEmpty()) {
        // The walk goes from the target's real folder up to "/" inclusive, comparing each by
        // device and inode against the protected folders.
        for (QByteArray folder = targetFolder;; folder = parentOf(folder)) {
            if (const std::optional<FileId> id = idOf(folder)) {
                for (const Protected& p : folders) {
                    if (p.id == *id)
                        return refusal(path, " lies in the folder " + p.folder.toStdString() +
                                                 " of the installation " +
                                                 p.installation.toStdString() +
                                                 "; no output is written among a press's "
                                                 "tables");
                }
            }
            if (folder.size() <= 1)
                break;
        }
    }
    return std::nullopt;
}

std::optional<QString> installationTablesRefusal(const QString& folder) {
    // The existing part of the path by its real name, the rest as written: a folder still
    // to be made inside a Meas folder is as much among the tables.
    QByteArray path = absolute(systemName(folder));
    QByteArray rest;
    // Missing trailing components are peeled off into rest. For /inst/Meas/new/sub with new
    // missing, path becomes /inst/Meas and rest becomes "/new/sub".
    while (path.size() > 1 && canonical(path).isEmpty()) {
        rest = '/' + nameOf(path) + rest;
        path = parentOf(path);
    }
    path = canonical(path) + rest;
    // The test is by name and job table, not by identity, because part of the path may not exist
    // yet.
    for (QByteArray at = path; at.size() > 1; at = parentOf(at)) {
        if (isInstallationFolderName(nameOf(at)) && looksLikeInstallation(parentOf(at)))
            return refusal(folder, " lies in the folder " + nameOf(at).toStdString() +
                                       " of the installation " + parentOf(at).toStdString() +
                                       "; nothing is written among a press's tables");
    }
    return std::nullopt;
}

OutputRoad::OutputRoad(const QString& path, const OutputRules& rules) : m_path(path) {
    // The refusal is checked first, so nothing is opened or created for a refused name.
    if (const std::optional<QString> why = outputRefusal(path, rules))
        throw ostrel::Error(why->toStdString());
    if (path == QLatin1String("-")) {
        // Anything still buffered in stdio goes out before the raw writes to descriptor 1, which
        // keeps the order of the bytes.
        std::fflush(stdout);
        m_fd = STDOUT_FILENO;
        m_inPlace = true;
        m_stdout = true;
        return;
    }
    int err = 0;
    m_target = resolveTarget(systemName(path), err);
    struct stat st {};
    if (::stat(m_target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_inPlace = true;
        if (S_ISSOCK(st.st_mode)) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path must also hold the terminating zero that the zeroed address provides, so a
            // path of exactly its size is refused.
            if (std::size_t(m_target.size()) >= sizeof address.sun_path)
                fail(ENAMETOOLONG);
            std::memcpy(address.sun_path, m_target.constData(), std::size_t(m_target.size()));
            m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_fd < 0)
                fail(errno);
            if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                fail(errno);
        } else {
            // A FIFO waits here for its reader, as a shell's redirection does.
            do {
                // open is retried on EINTR, so a signal while waiting for a FIFO's reader does not
                // end the output.
                m_fd = ::open(m_target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            } while (m_fd < 0 && errno == EINTR);
            if (m_fd < 0)
                fail(errno);
        }
        // This also catches a terminal reached by name, such as a tty device, after it has been
        // opened.
        if (rules.binary && ::isatty(m_fd)) {
            discard();
            throw ostrel::Error(shown(path) + " is a terminal; it takes no binary output");
        }
        return;
    }
    QByteArray pattern = parentOf(m_target) + "/." + nameOf(m_target) + ".XXXXXX.part";
    // The name is unique and the file private (0600) until commit() gives it its mode.
    m_fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (m_fd < 0)
        fail(errno);
    m_temp = pattern;
}

OutputRoad::~OutputRoad() {
    discard();
}

void OutputRoad::discard() {
    // m_done makes discard idempotent, so fail() followed by the destructor does no second close
    // or unlink.
    if (m_done)
        return;
    m_done = true;
    // Standard output is never closed; only the program's own descriptors are.
    if (m_fd >= 0 && !m_stdout)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    if (!m_produced.isEmpty())
        ::unlink(m_produced.constData());
}

void OutputRoad::fail(int err) {
    discard();
    throw ostrel::Error("cannot write " + shown(m_path) + ": " + std::strerror(err));
}

void OutputRoad::writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        // Each write is capped at 1 GiB; a partial write advances the pointer and the loop
        // continues. EINTR retries, and any other error throws through fail().
        const ssize_t n = ::write(fd, data, std::size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += n;
        size -= n;
    }
}

void OutputRoad::write(const char* data, qint64 size) {
    // After producerFile() the producer owns the file, so direct writes are refused.
    if (m_done || m_producer)
        throw ostrel::Error("cannot write " + shown(m_path) + ": the output is closed");
    writeAll(m_fd, data, size);
}

QString OutputRoad::producerFile() {
    // A second call returns the same file as the first.
    if (m_producer)
        return m_produced.isEmpty() ? nameFromSystem(m_temp) : QFile::decodeName(m_produced);
    m_producer = true;
    // A producer opens the file by a name Qt spells in UTF-8: the temporary file beside the
    // target when its name survives that, a private file in the temporary folder otherwise.
    if (!m_inPlace && QFile::encodeName(nameFromSystem(m_temp)) == m_temp) {
        ::close(m_fd);
        m_fd = -1;
        return nameFromSystem(m_temp);
    }
    // Otherwise m_fd stays open, on the temporary file or the in-place target, and commit() copies
    // the producer's file into it.
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/.ostrel-output.XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    ::close(fd);
    m_produced = pattern;
    return QFile::decodeName(m_produced);
}

void OutputRoad::setProducerCheck(QString (*check)(const QByteArray& systemPath)) {
    m_check = check;
}

void OutputRoad::commit() {
    if (m_done)
        throw ostrel::Error("cannot write " + shown(m_path) + ": the output is closed");
    if (m_producer && m_check) {
        // The check gets the system path the producer actually wrote; a non-empty answer is a
        // refusal that discards everything.
        const QString why = m_check(m_produced.isEmpty() ? m_temp : m_produced);
        if (!why.isEmpty()) {
            discard();
            throw ostrel::Error("cannot write " + shown(m_path) + ": " + why.toStdString());
        }
    }
    if (!m_produced.isEmpty()) {
        const int in = ::open(m_produced.constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            fail(errno);
        // The producer's file is copied in 1 MiB reads. `in` is closed on every path out,
        // including when writeAll throws.
        std::vector<char> buffer(std::size_t(1) << 20);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int e = errno;
                ::close(in);
                fail(e);
            }
            if (n == 0)
                break;
            try {
                writeAll(m_fd, buffer.data(), n);
            } catch (...) {
                ::close(in);
                throw;
            }
        }
        ::close(in);
        ::unlink(m_produced.constData());
        m_produced.clear();
    }
    if (m_inPlace) {
        if (!m_stdout) {
            // m_fd is cleared before close, so a failing close does not lead discard() to close it
            // a second time.
            const int fd = std::exchange(m_fd, -1);
            if (::close(fd) != 0 && errno != EINTR)
                fail(errno);
        }
        m_done = true;
        return;
    }
    if (m_fd >= 0) {
        // The data reach the disk before the name does, so that a crash leaves the old file
        // or the new one, never an empty one.
        if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
            fail(errno);
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR)
            fail(errno);
    }
    struct stat st {};
    // A replaced regular file keeps its permission bits, set-id bits included; a new file gets
    // 0666 limited by the umask.
    const mode_t mode = ::stat(m_target.constData(), &st) == 0 && S_ISREG(st.st_mode)
                            ? (st.st_mode & 07777)
                            : newFileMode();
    if (::chmod(m_temp.constData(), mode) != 0 ||
        ::rename(m_temp.constData(), m_target.constData()) != 0)
        fail(errno);
    // Clearing m_temp keeps discard() from unlinking the renamed target.
    m_temp.clear();
    m_done = true;
}

void writeOutput(const QString& path, const OutputRules& rules, const QByteArray& bytes) {
    // If write or commit throws, the destructor of road discards the temporary file, and the
    // target is left as it was.
    OutputRoad road(path, rules);
    road.write(bytes);
    road.commit();
}

}  // namespace files
