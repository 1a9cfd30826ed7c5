#pragma once
// The single-instance guard: a per-user lock named OstrelViewer in the runtime folder.
// The lock is an advisory lock on an open file, so the system drops it when the process
// ends in any way; a crashed viewer never leaves a stale lock behind.
//
// Beside the lock the holder listens on a local socket (the lock's path + ".sock"); a later
// start that finds the lock taken connects to it, which asks the holder to bring its window
// to the front, and ends.

#include <QString>

#include <functional>

class QSocketNotifier;

class SingleInstance {
public:
    // lockPath empty = defaultLockPath().
    explicit SingleInstance(const QString& lockPath = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (the file then holds its process id) (or already
    // held it); false when another process holds it. A lock file that cannot be opened at all
    // counts as held by nobody, so the viewer still starts.
    bool acquire();
    const QString& lockPath() const { return m_path; }
    QString socketPath() const { return m_path + QStringLiteral(".sock"); }

    // Holder: calls onRequest on the user-interface thread whenever a later start asks for
    // the window. Needs the application object. False when the socket cannot be set up
    // (the viewer then runs without it).
    bool listen(std::function<void()> onRequest);
    // Later start: asks the holder for its window; false when no holder listens. Needs no
    // application object.
    bool requestWindow() const;

    // <runtime folder>/OstrelViewer.lock; the temporary folder when there is no runtime folder.
    static QString defaultLockPath();

private:
    QString m_path;
    int m_fd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onRequest;
};
