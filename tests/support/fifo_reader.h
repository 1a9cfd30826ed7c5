#pragma once
// Reading a named pipe the way a shell's reader would, while a test writes into it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Reads the FIFO at path to its end on a thread of its own; join() ends it also when no
// writer ever came (it then takes the part of the writer that never opened).
class FifoReader {
public:
    explicit FifoReader(const QString& path)
        : m_path(QFile::encodeName(path)), m_thread([this] {
              const int fd = ::open(m_path.constData(), O_RDONLY);
              char buf[65536];
              for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                  m_bytes.append(buf, n);
              ::close(fd);
              m_done = true;
          }) {}
    QByteArray join() {
        while (!m_done) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::yield();
        }
        m_thread.join();
        return m_bytes;
    }

private:
    QByteArray m_path;
    QByteArray m_bytes;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
