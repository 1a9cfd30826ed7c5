/*
 * Checks that only one SingleInstance at a time holds a lock file, and that a later one can ask
 * the holder for its window through a socket file next to the lock. Also checks where the default
 * lock lives. When the viewer path is built in, real viewer processes are started with a runtime
 * folder of their own. A second start must end with exit code 0 while the first runs on. --version
 * and --help must answer without a display, and a start with no display must fail with one line on
 * standard error.
 */
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SingleInstance, SecondHolderOfTheSameLockIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("OstrelViewer.lock");
    auto first = std::make_unique<SingleInstance>(path);
    ASSERT_TRUE(first->acquire());
    // acquire can be called again by the holder. A second object on the same path is refused until
    // the first is destroyed, so destroying the holder frees the lock.
    EXPECT_TRUE(first->acquire());  // holding it already
    SingleInstance second(path);
    EXPECT_FALSE(second.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

TEST(SingleInstance, ALaterStartAsksTheHolderForItsWindow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("OstrelViewer.lock");
    // Made outside the block so it outlives holder and can be used after holder is destroyed.
    SingleInstance later(path);
    {
        SingleInstance holder(path);
        ASSERT_TRUE(holder.acquire());
        // Holding the lock is not enough: a request only succeeds once the holder listens.
        EXPECT_FALSE(later.requestWindow()) << "nobody listens yet";
        int requests = 0;
        ASSERT_TRUE(holder.listen([&] { ++requests; }));
        ASSERT_FALSE(later.acquire());
        EXPECT_TRUE(later.requestWindow());
        EXPECT_TRUE(later.requestWindow());
        // Requests arrive through the event loop, so it is run in waits of up to 50 ms, for at
        // most 10 seconds, until both requests are counted.
        QDeadlineTimer patience(10000);
        while (requests < 2 && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(requests, 2);
    }
    EXPECT_FALSE(QFile::exists(path + ".sock")) << "the holder removes its socket";
    // Leaving the block destroyed holder, so no one listens and the request fails.
    EXPECT_FALSE(later.requestWindow());
    // A socket file left by a holder that died does not stop the next one from listening.
    QFile stale(path + ".sock");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The lock is free now, so later can acquire it, and listen must succeed even with the old
    // socket file already in place.
    ASSERT_TRUE(later.acquire());
    EXPECT_TRUE(later.listen([] {}));
}

TEST(SingleInstance, LockLivesInTheRuntimeFolderUnderTheProgramName) {
    EXPECT_TRUE(SingleInstance::defaultLockPath().endsWith("/OstrelViewer.lock"));
}

#ifdef OSTREL_VIEWER_PATH
TEST(SingleInstance, SecondViewerEndsAtOnceWithExitCodeZeroAndTheFirstRunsOn) {
    const QString viewer = QStringLiteral(OSTREL_VIEWER_PATH);
    // Skips instead of failing when the built viewer is not at the given path.
    if (!QFile::exists(viewer)) {
        GTEST_SKIP() << "viewer not built: " << viewer.toStdString();
    }
    // A runtime folder of its own, so another viewer running on the machine does not count.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A private XDG_RUNTIME_DIR puts the lock at runtime.filePath, and the offscreen platform lets
    // the viewer start without a display.
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(viewer, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first viewer holds the lock once its process id stands in the lock file.
    const QString lockPath = runtime.filePath("OstrelViewer.lock");
    const QByteArray pid = QByteArray::number(first.processId());
    QDeadlineTimer patience(60000);
    // Polls every 20 ms, for at most 60 s, until the lock file holds exactly the first viewer's
    // pid. The loop also ends if that process exits, and the assert after it catches that case.
    while (!patience.hasExpired() && first.state() == QProcess::Running) {
        QFile lock(lockPath);
        if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed() == pid) {
            break;
        }
        first.waitForFinished(20);
    }
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(viewer, {});
    // The second viewer must end on its own within 60 s, with a normal exit, exit code 0 and
    // nothing on standard error.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    // Both questions are answered without a display and without the lock.
    for (const char* option : {"--version", "--help"}) {
        QProcess answer;
        QProcessEnvironment bare = env;
        // The display variables are removed, so an answer on standard output with code 0 shows
        // that these options need no display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            bare.remove(name);
        answer.setProcessEnvironment(bare);
        answer.start(viewer, {option});
        ASSERT_TRUE(answer.waitForFinished(60000));
        EXPECT_EQ(answer.exitCode(), 0) << option;
        const QByteArray out = answer.readAllStandardOutput();
        EXPECT_TRUE(out.contains(option == QByteArray("--help") ? "Usage: ostrel-viewer" : "1.0.0"))
            << option << ": " << out.toStdString();
    }

    // The first viewer is killed so that the start without a display meets no running holder.
    first.kill();
    first.waitForFinished();

    // Without a display the viewer says so in one line and fails, instead of aborting.
    QProcess noDisplay;
    QProcessEnvironment bare = env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.remove(name);
    noDisplay.setProcessEnvironment(bare);
    noDisplay.start(viewer, {});
    ASSERT_TRUE(noDisplay.waitForFinished(60000));
    EXPECT_EQ(noDisplay.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(noDisplay.exitCode(), 1);
    const QByteArray err = noDisplay.readAllStandardError();
    // Exactly one newline: the failure is reported on a single line.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("no display")) << err.toStdString();
}
#endif
