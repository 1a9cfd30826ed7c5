#include "jobdata/working_copies.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/paradox/table.h"
#include "settings/access_settings.h"

namespace {

const char* const kSubFolders[] = {"Data", "Meas", "Meas/QRP"};

QString withoutSeparator(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The Temp folder of a working folder <base>Temp/<n>/.
QString tempFolderOf(const QString& workingFolder) {
    return QFileInfo(withoutSeparator(files::normalized(workingFolder))).path();
}

bool isLink(const QString& path) {
    return QFileInfo(withoutSeparator(path)).isSymLink();
}

// Creates the working folder and its sub-folders, private to the user; true when all of them
// are then real folders of the current user, reached through a Temp folder that is no link.
bool makeOwnWorkingFolder(const QString& workingFolder) {
    const QString work = files::AddPathDelimiter(files::normalized(workingFolder));
    if (isLink(tempFolderOf(work)))
        return false;
    bool own = files::MakePrivatePath(work) && files::IsOwnFolder(work);
    for (const char* sub : kSubFolders) {
        const QString folder = work + QLatin1String(sub);
        own = own && files::MakePrivatePath(folder) && files::IsOwnFolder(folder);
    }
    if (own) {
        // Folders made by an earlier version may still be open to others.
        QFile::setPermissions(
            work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return own;
}

bool hasExtension(const QString& name, const char* extension) {
    return name.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

// A copy takes what the headers declare: bytes past that (a table extended on a share, or a
// sparse file of gigabytes) are nobody's data. A file whose header cannot be read is copied
// whole, and the reader says what is wrong with it.
qint64 declaredOrWhole(const std::function<std::uint64_t()>& declared) {
    try {
        return static_cast<qint64>(
            std::min<std::uint64_t>(declared(), std::numeric_limits<qint64>::max()));
    } catch (const ostrel::Error&) {
        return -1;
    }
}

qint64 tableLength(const QString& path) {
    return declaredOrWhole(
        [&] { return paradox::declaredTableLength(files::systemName(path).toStdString()); });
}

// The length of one of the job table's files: the table's and the memo file's as their
// headers declare, of the others (indexes) all of them. names are those of the group.
files::ContentLength jobFileLength(const QString& folder, const QString& name,
                                   const QStringList& names) {
    if (hasExtension(name, ".db"))
        return tableLength;
    if (!hasExtension(name, ".mb"))
        return {};
    const QString stem = name.chopped(3);
    for (const QString& table : names) {
        if (hasExtension(table, ".db") &&
            table.chopped(3).compare(stem, Qt::CaseInsensitive) == 0) {
            const QString tablePath = folder + table;
            return [tablePath](const QString& memo) {
                return declaredOrWhole([&] {
                    return paradox::declaredMemoLength(files::systemName(memo).toStdString(),
                                                       files::systemName(tablePath).toStdString());
                });
            };
        }
    }
    return {};
}

}  // namespace

QString WorkingCopyFolder(const QString& base, int machineIndex) {
    return files::AddPathDelimiter(base) + QStringLiteral("Temp/") +
           QString::number(machineIndex + 1) + QLatin1Char('/');
}

QString PrepareWorkingCopyFolder(int machineIndex) {
    const QString shared = WorkingCopyFolder(programDataFolder(), machineIndex);
    if (makeOwnWorkingFolder(shared))
        return shared;
    const QString own = WorkingCopyFolder(userDataFolder(), machineIndex);
    makeOwnWorkingFolder(own);
    return own;
}

void RefreshJobTableCopies(const QString& installationFolder, const QString& workingFolder) {
    const QString work = files::AddPathDelimiter(files::normalized(workingFolder));
    for (const char* sub : kSubFolders)
        files::MakePrivatePath(work + QLatin1String(sub));
    files::RemovePartialCopies(work + QStringLiteral("Data"));
    const QString data =
        files::AddPathDelimiter(files::resolveNoCase(installationFolder, QStringLiteral("Data")));
    QStringList names;
    files::ListFiles(data + QStringLiteral("job.*"), names);
    bool changed = false;
    for (const QString& name : names) {
        changed =
            changed || files::SourceDiffers(data + name, work + QStringLiteral("Data/") + name,
                                            jobFileLength(data, name, names));
    }
    if (!changed)
        return;
    for (const QString& name : names) {
        files::CopyFileOver(data + name, work + QStringLiteral("Data/") + name,
                            jobFileLength(data, name, names));
    }
}

void RefreshJobCopies(const QString& installationFolder, const QString& workingFolder,
                      const QString& job, const QString& code) {
    if (!files::isSafeName(code)) {
        throw ostrel::Error("The job code \"" + code.toStdString() +
                            "\" cannot name a file: it holds a path separator or a control "
                            "character, or is \".\" or \"..\"");
    }
    const QString work = files::AddPathDelimiter(files::normalized(workingFolder));
    files::RemovePartialCopies(work + QStringLiteral("Meas"));
    files::RemovePartialCopies(work + QStringLiteral("Meas/QRP"));
    const QString table = code + QStringLiteral(".DB");
    files::CopyIfChanged(files::resolveNoCase(installationFolder, QStringLiteral("Meas/") + table),
                         work + QStringLiteral("Meas/") + table, tableLength);
    // The job name only names the stored report; a name that cannot name a file costs the
    // job its report, not its measurements.
    if (!files::isSafeName(job))
        return;
    const QString report = job + QLatin1Char('_') + code + QStringLiteral(".QRP");
    files::CopyIfChanged(
        files::resolveNoCase(installationFolder, QStringLiteral("Meas/QRP/") + report),
        work + QStringLiteral("Meas/QRP/") + report);
}

void RemoveWorkingCopies(const QString& workingFolder) {
    // Only ever a working folder Temp/<number>: a wrong argument must not empty anything else.
    const QString path = withoutSeparator(files::normalized(workingFolder));
    const QFileInfo info(path);
    bool numbered = false;
    info.fileName().toInt(&numbered);
    if (path.isEmpty() || !numbered ||
        info.dir().dirName().compare(QLatin1String("Temp"), Qt::CaseInsensitive) != 0) {
        return;
    }
    // Through a Temp folder that is a link, Temp/<number> lies elsewhere: nothing of ours.
    if (isLink(info.path()))
        return;
    if (info.isSymLink()) {
        files::RemoveTree(path);  // the link itself, never what it leads to
        return;
    }
    if (files::IsOwnFolder(path))
        files::RemoveTree(path);
}

void RemoveInstallationCopies(int machineIndex) {
    const QString shared = WorkingCopyFolder(programDataFolder(), machineIndex);
    const QString own = WorkingCopyFolder(userDataFolder(), machineIndex);
    RemoveWorkingCopies(shared);
    if (own != shared)
        RemoveWorkingCopies(own);
}
