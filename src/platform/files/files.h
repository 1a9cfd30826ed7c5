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

// path with every backslash turned into '/' (a stored path may come from Windows).
QString normalized(const QString& path);

// path with a trailing separator added when it has none.
QString AddPathDelimiter(const QString& path);

// The existing entry of folder whose name equals name without regard to case, as a full
// path; folder + name when there is none.
QString resolveNoCase(const QString& folder, const QString& name);

// True when name can be used as a file name part: no separator, no "..", no control character.
bool isSafeName(const QString& name);

}  // namespace files
