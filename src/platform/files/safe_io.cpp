#include "platform/files/safe_io.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/files/native_name.h"

namespace files {

namespace {

std::string text(const QString& s) {
    return systemNameString(s);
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
    if (::stat(systemName(path).constData(), &st) != 0)
        missing(path, errno);
    if (!S_ISREG(st.st_mode))
        refuse(path, st.st_mode, what);
}

std::unique_ptr<QFile> openRegularFile(const QString& path, const QString& what) {
    // Non-blocking, so that a FIFO without a writer is seen for what it is instead of
    // holding the open for ever; regular files ignore the flag, which is cleared anyway.
    const int fd = ::open(systemName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

}  // namespace files
