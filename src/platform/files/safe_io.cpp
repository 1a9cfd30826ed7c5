#include "platform/files/safe_io.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/error.h"

namespace files {

namespace {

std::string text(const QString& s) {
    return s.toStdString();
}

std::string systemError(int err) {
    return std::strerror(err);
}

// What a file of mode is, when it is not a regular file.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

[[noreturn]] void refuse(const QString& path, mode_t mode, const QString& what) {
    throw ostrel::Error(text(path) + " is " + kindOf(mode) + ", not " + text(what));
}

[[noreturn]] void missing(const QString& path, int err) {
    throw ostrel::Error(text(path) + ": cannot be opened (" + systemError(err) + ")");
}

}  // namespace

void requireRegularFile(const QString& path, const QString& what) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        missing(path, errno);
    if (!S_ISREG(st.st_mode))
        refuse(path, st.st_mode, what);
}

std::unique_ptr<QFile> openRegularFile(const QString& path, const QString& what) {
    // Non-blocking, so that a FIFO without a writer is seen for what it is instead of
    // holding the open for ever; regular files ignore the flag, which is cleared anyway.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        missing(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        missing(path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(path, st.st_mode, what);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ostrel::Error(text(path) + ": cannot be opened (" + text(file->errorString()) + ")");
    }
    return file;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void refuseOutputOverInput(const QString& output, const QStringList& inputs) {
    for (const QString& in : inputs) {
        if (sameFile(output, in))
            throw ostrel::Error(text(output) + " is the input " + text(in) +
                                "; give another name for the output");
    }
}

OutputFile::OutputFile(const QString& path) : m_path(path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw ostrel::Error(text(path) + " is a folder; give the name of a file to write");
    const QString dir = info.dir().path();
    QByteArray pattern =
        QFile::encodeName(dir + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    pattern += ".part";
    // mkstemps makes the name unique and the file private (0600) until commit().
    const int fd = ::mkstemps(pattern.data(), 5);
    if (fd < 0) {
        throw ostrel::Error("cannot write " + text(path) + ": " + systemError(errno));
    }
    ::close(fd);
    m_temp = QFile::decodeName(pattern);
}

OutputFile::~OutputFile() {
    if (!m_committed && !m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
}

void OutputFile::commit() {
    const QByteArray temp = QFile::encodeName(m_temp);
    const QByteArray target = QFile::encodeName(m_path);
    mode_t mode;
    struct stat st {};
    if (::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The data reach the disk before the name does, so that a crash leaves the old file
    // or the new one, never an empty one.
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (::chmod(temp.constData(), mode) != 0 ||
        ::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        m_committed = true;  // nothing left to remove
        throw ostrel::Error("cannot write " + text(m_path) + ": " + systemError(err));
    }
    m_committed = true;
}

}  // namespace files
