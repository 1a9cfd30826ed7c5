/*
 * Keeps a program to one running instance per lock file by holding an exclusive flock on it. A
 * later start can ask the running instance for its window through a Unix stream socket. acquire
 * must succeed before listen does anything; the holder then accepts connections and calls its
 * callback once for each one. requestWindow, run from another process, only connects and closes.
 * The destructor removes the socket file and closes the lock file, which releases the lock.
 */
#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

// The socket address of path; false when the path does not fit.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The name and the zero that ends it must both fit in sun_path, and the memset supplies that
    // zero; an empty name is refused as well.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

}  // namespace

SingleInstance::SingleInstance(const QString& lockPath)
    : m_path(lockPath.isEmpty() ? defaultLockPath() : lockPath) {}

SingleInstance::~SingleInstance() {
    // The notifier is deleted first, so it never watches a closed descriptor.
    delete m_notifier;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (m_fd >= 0) {
        ::close(m_fd);  // releases the lock
    }
}

bool SingleInstance::listen(std::function<void()> onRequest) {
    // Without the lock this returns false; when already listening it returns true without binding
    // again.
    if (m_fd < 0 || m_listenFd >= 0)
        return m_listenFd >= 0;
    sockaddr_un address;
    if (!socketAddress(socketPath(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Whoever left a socket file behind no longer holds the lock, which is ours now.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_onRequest = std::move(onRequest);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] {
        int client;
        // The socket is non-blocking, so accept4 fails once no connection is waiting; one
        // activation drains every waiting connection, calling m_onRequest once for each.
        while ((client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
            ::close(client);  // the connection itself is the request
            if (m_onRequest)
                m_onRequest();
        }
    });
    return true;
}

bool SingleInstance::requestWindow() const {
    sockaddr_un address;
    if (!socketAddress(socketPath(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    ::close(fd);
    // True only when some process listens on the socket path; the connection alone is the request,
    // and no data is sent.
    return rc == 0;
}

QString SingleInstance::defaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("OstrelViewer.lock"));
}

bool SingleInstance::acquire() {
    if (m_fd >= 0) {
        return true;
    }
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that cannot be opened does not stop the program, which then runs as if it were
    // alone.
    if (fd < 0) {
        return true;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read before close can change it; only a lock held by another process gives
        // false, and any other flock failure lets the program run.
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    m_fd = fd;
    // The holder's process id, for whoever wants to know which process runs.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    // Truncating first keeps a shorter process id from leaving digits of an older, longer one
    // behind.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
    }
    return true;
}
