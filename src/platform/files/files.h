#pragma once
// File and folder routines of the working copies: listing by mask, deleting, modification
// times and the copy rule that keeps a working copy in step with an installation's file.
// Stored paths may use '\' or '/'; every name lookup is case-insensitive, so an
// installation copied from another system may spell Data\job.db as DATA/JOB.DB.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace files {

// Appends the names (without folder) of the entries matching mask (a folder and a file
// pattern such as ".../Data/job.*"), in file-system order; folders are left out.
void ListFiles(const QString& mask, QStringList& list);

// Deletes every entry ListFiles(mask) names; a failed deletion is ignored.
void DeleteFiles(const QString& mask);

// Last-modification time at 2-second resolution; an invalid QDateTime when the file is missing.
QDateTime FileDateTime(const QString& path);

// Copies source over destination when their modification times differ (a missing
// destination counts as different); the copy is written under a temporary name in the
// destination folder and renamed into place, then given the source's modification time.
// Returns whether it copied; a failure is not reported.
bool CopyIfChanged(const QString& source, const QString& destination);

// path with a trailing separator added when it has none.
QString AddPathDelimiter(const QString& path);

// The existing entry of folder whose name equals name without regard to case, as a full
// path; folder + name when there is none.
QString resolveNoCase(const QString& folder, const QString& name);

// Working-copy folder of installation index: <base>Temp/<index + 1>/ (base ends with a separator).
QString WorkingCopyFolder(const QString& base, int machineIndex);

// Refresh when an installation is chosen: creates the working folder with Data, Meas and
// Meas/QRP, then CopyIfChanged for every <installation>Data/job.* file.
void RefreshJobTableCopies(const QString& installationFolder, const QString& workingFolder);

// Refresh when a job is confirmed: the measurement table <Code>.DB and the stored report
// <Job>_<Code>.QRP. Raises ostrel::Error when job or code would reach outside the folders
// (a path separator, "..", or a control character).
void RefreshJobCopies(const QString& installationFolder, const QString& workingFolder,
                      const QString& job, const QString& code);

// When an installation is deleted: empties and removes its working folder.
void RemoveWorkingCopies(const QString& workingFolder);

// True when name can be used as a file name part: no separator, no "..", no control character.
bool isSafeName(const QString& name);

}  // namespace files
