// ostrel-cli demo: writes the demo installation.
//
// The installation is written into a hidden folder beside FOLDER and moved into place
// when complete, so a run that fails leaves nothing half-written. FOLDER must be new or
// empty; with --force, the files of an existing folder are replaced one by one (each of
// them whole, before or after) and its other files stay; anything but a regular file in the
// way is refused. A FOLDER inside an installation's Data or Meas folder is refused.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stdio.h>
#include <sys/stat.h>

#include "cli/commands.h"
#include "demo/demo_installation.h"
#include "platform/core/error.h"
#include "platform/files/native_name.h"
#include "platform/files/output_road.h"

namespace {

[[noreturn]] void cannotMove(const QString& from, const QString& to) {
    throw ostrel::Error("cannot move " + from.toStdString() + " to " + to.toStdString() + ": " +
                        std::strerror(errno));
}

// Moves every file under from into the same place under to, replacing files there. Only
// regular files are replaced: a device, pipe, link or folder in the way is refused before
// anything is moved.
void moveFilesInto(const QString& from, const QString& to) {
    const QDir source(from);
    QStringList moved;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = source.relativeFilePath(file);
        // A link among the folders would lead the files elsewhere, into another
        // installation's tables for one.
        QString folder = to;
        for (const QString& part : relative.split(QLatin1Char('/')).mid(0, relative.count('/'))) {
            folder += QLatin1Char('/') + part;
            struct stat st {};
            if (::lstat(files::systemName(folder).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                throw ostrel::Error(folder.toStdString() +
                                    " is in the way and no folder; nothing is written into it");
        }
        const QString target = QDir(to).filePath(relative);
        struct stat st {};
        if (::lstat(files::systemName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            throw ostrel::Error(target.toStdString() +
                                " is in the way and no regular file; it is not replaced");
        moved.append(file);
    }
    for (const QString& file : moved) {
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        if (::rename(files::systemName(file).constData(), files::systemName(target).constData()) !=
            0)
            cannotMove(file, target);
    }
}

int runDemo(const QStringList& arguments) {
    QStringList args = arguments;
    const QString sizeText = takeOption(args, QStringLiteral("--size"), QStringLiteral("typical"));
    const QString jobsText = takeOption(args, QStringLiteral("--jobs"));
    const bool noReports = takeFlag(args, QStringLiteral("--no-reports"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    expectArguments(args, 1);
    demo::DemoOptions options;
    const std::optional<demo::DemoSize> size = demo::parseDemoSize(sizeText.toStdString());
    if (!size)
        throw UsageError("unknown size '" + sizeText.toStdString() + "' (small, typical or large)");
    options.size = *size;
    if (!jobsText.isEmpty()) {
        bool ok = false;
        options.jobCount = jobsText.toInt(&ok);
        if (!ok || options.jobCount < 1)
            throw UsageError("--jobs needs a positive number, not '" + jobsText.toStdString() +
                             "'");
    }
    options.storedReports = !noReports;

    const QString folder = QDir::cleanPath(args.first());
    if (const auto why = files::installationTablesRefusal(folder))
        throw ostrel::Error(why->toStdString());
    const QFileInfo info(folder);
    const bool exists = info.exists() || info.isSymLink();
    if (exists && !info.isDir())
        throw ostrel::Error(folder.toStdString() + " exists and is no folder");
    const bool empty = exists && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
    if (exists && !empty && !force)
        throw ostrel::Error(folder.toStdString() +
                            " is not empty; give --force to write the demo into it anyway");

    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        throw ostrel::Error("cannot create the folder " + parent.toStdString());
    QTemporaryDir work(parent + QStringLiteral("/.") + info.fileName() +
                       QStringLiteral(".XXXXXX.part"));
    if (!work.isValid())
        throw ostrel::Error("cannot write into " + parent.toStdString() + ": " +
                            work.errorString().toStdString());
    const demo::DemoSummary summary = demo::writeDemoInstallation(work.path(), options);

    if (!exists || (empty && !info.isSymLink() && QDir().rmdir(folder))) {
        if (::rename(files::systemName(work.path()).constData(),
                     files::systemName(folder).constData()) != 0)
            cannotMove(work.path(), folder);
        // The working folder was private; the installation gets the mode of a new folder.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(files::systemName(folder).constData(), 0777 & ~mask);
        work.setAutoRemove(false);
    } else {
        moveFilesInto(work.path(), folder);
    }
    std::printf("%d jobs, %d measurement tables (%lld rows), %d stored reports written to %s\n",
                summary.jobs, summary.measurementTables,
                static_cast<long long>(summary.measurementRows), summary.storedReports,
                qPrintable(args.first()));
    return 0;
}

CommandRegistrar registrar{
    {"demo", "FOLDER [--size small|typical|large] [--jobs N] [--no-reports] [--force]",
     "write a demo installation into a new or empty folder (--force: into one that holds files)",
     runDemo}};

}  // namespace
