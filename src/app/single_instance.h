#pragma once
// The single-instance guard: a per-user lock named OstrelViewer in the runtime folder.
// The lock is an advisory lock on an open file, so the system drops it when the process
// ends in any way; a crashed viewer never leaves a stale lock behind.

#include <QString>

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

    // <runtime folder>/OstrelViewer.lock; the temporary folder when there is no runtime folder.
    static QString defaultLockPath();

private:
    QString m_path;
    int m_fd = -1;
};
