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
    EXPECT_TRUE(first->acquire());  // holding it already
    SingleInstance second(path);
    EXPECT_FALSE(second.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

TEST(SingleInstance, LockLivesInTheRuntimeFolderUnderTheProgramName) {
    EXPECT_TRUE(SingleInstance::defaultLockPath().endsWith("/OstrelViewer.lock"));
}

#ifdef OSTREL_VIEWER_PATH
TEST(SingleInstance, SecondViewerEndsAtOnceWithExitCodeZeroAndTheFirstRunsOn) {
    const QString viewer = QStringLiteral(OSTREL_VIEWER_PATH);
    if (!QFile::exists(viewer)) {
        GTEST_SKIP() << "viewer not built: " << viewer.toStdString();
    }
    // A runtime folder of its own, so another viewer running on the machine does not count.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}
#endif
