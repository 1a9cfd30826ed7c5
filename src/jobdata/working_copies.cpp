#include "jobdata/working_copies.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "platform/core/error.h"
#include "platform/files/files.h"

QString WorkingCopyFolder(const QString& base, int machineIndex) {
    return files::AddPathDelimiter(base) + QStringLiteral("Temp/") +
           QString::number(machineIndex + 1) + QLatin1Char('/');
}

void RefreshJobTableCopies(const QString& installationFolder, const QString& workingFolder) {
    const QString work = files::AddPathDelimiter(files::normalized(workingFolder));
    QDir().mkpath(work + QStringLiteral("Data"));
    QDir().mkpath(work + QStringLiteral("Meas/QRP"));
    const QString data =
        files::AddPathDelimiter(files::resolveNoCase(installationFolder, QStringLiteral("Data")));
    QStringList names;
    files::ListFiles(data + QStringLiteral("job.*"), names);
    for (const QString& name : names) {
        files::CopyIfChanged(data + name, work + QStringLiteral("Data/") + name);
    }
}

void RefreshJobCopies(const QString& installationFolder, const QString& workingFolder,
                      const QString& job, const QString& code) {
    if (!files::isSafeName(code)) {
        throw ostrel::Error("The job code \"" + code.toStdString() +
                            "\" cannot name a file: it holds a path separator, \"..\" or a "
                            "control character");
    }
    if (!files::isSafeName(job)) {
        throw ostrel::Error("The job name \"" + job.toStdString() +
                            "\" cannot name a file: it holds a path separator, \"..\" or a "
                            "control character");
    }
    const QString work = files::AddPathDelimiter(files::normalized(workingFolder));
    const QString table = code + QStringLiteral(".DB");
    files::CopyIfChanged(files::resolveNoCase(installationFolder, QStringLiteral("Meas/") + table),
                         work + QStringLiteral("Meas/") + table);
    const QString report = job + QLatin1Char('_') + code + QStringLiteral(".QRP");
    files::CopyIfChanged(
        files::resolveNoCase(installationFolder, QStringLiteral("Meas/QRP/") + report),
        work + QStringLiteral("Meas/QRP/") + report);
}

void RemoveWorkingCopies(const QString& workingFolder) {
    // Only ever a working folder Temp/<number>: a wrong argument must not empty anything else.
    QString path = files::normalized(workingFolder);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    bool numbered = false;
    info.fileName().toInt(&numbered);
    if (path.isEmpty() || !numbered ||
        info.dir().dirName().compare(QLatin1String("Temp"), Qt::CaseInsensitive) != 0) {
        return;
    }
    QDir(path).removeRecursively();
}
