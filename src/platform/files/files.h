#pragma once
// File and folder routines of the working copies: listing by mask, deleting, modification
// times and the copy rule that keeps a working copy in step with an installation's file.
// Stored paths may use '\' or '/'; every name lookup is case-insensitive, so an
// installation copied from another system may spell Data\job.db as DATA/JOB.DB.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace files {

// Appends the names (without folder) of the entries matching mask (a folder and a file
// pattern such as ".../Data/job.*"), in file-system order. Only regular files are named; a
// symbolic link is named when it leads to a regular file. Folders, devices, FIFOs, sockets
// and dangling links are left out.
void ListFiles(const QString& mask, QStringList& list);

// Deletes every entry ListFiles(mask) names (a link goes itself, never its target); a
// failed deletion is ignored.
void DeleteFiles(const QString& mask);

// Last-modification time at 2-second resolution; an invalid QDateTime when the file is missing.
QDateTime FileDateTime(const QString& path);

// The bytes at the start of the file at path that make up its content (a table's header
// declares its length), or -1 for all of them. Called only for a regular file.
using ContentLength = std::function<qint64(const QString& path)>;

// True when source is a regular file (or a link to one) and destination is missing, differs
// from it in its modification time, or is as long neither as the source nor as the source's
// content (its length from length, at most its size; the whole file when length is empty or
// gives -1), so that a copy cut to the content is as current as a whole one. Times
// are compared exactly, as copies keep them; where one of the two comes in whole seconds (a
// file system that keeps whole or 2-second times) or the copy's is the source's cut to a
// coarser step, they count as equal within the same 2-second slot. length is asked only when
// the times agree and the copy is not as long as the source.
bool SourceDiffers(const QString& source, const QString& destination,
                   const ContentLength& length = {});

// Copies source over destination when SourceDiffers(source, destination, length). Returns
// whether it copied; a failure is not reported. See CopyFileOver for how the copy is made.
bool CopyIfChanged(const QString& source, const QString& destination,
                   const ContentLength& length = {});

// Copies source over destination whatever their times. Only a regular file is copied (a
// link is followed only to a regular file; a FIFO or device is refused without waiting on
// it), and only its content: the bytes length gives (all when it is empty or gives -1), at
// most those it held when it was opened. The copy is written to a temporary file of mode
// 0600 in the destination folder, ".<name>.<process id>.part", which is given the source's
// exact modification time and renamed over destination once complete; on any failure it is
// removed and destination is left as it was. Returns whether it copied.
bool CopyFileOver(const QString& source, const QString& destination,
                  const ContentLength& length = {});

// Removes the temporary files ".<name>.<process id>.part" of copies into folder that were
// cut short (the program was killed or the machine went down): those whose process no
// longer runs. A copy still running in another process keeps its file. Files of other
// names, folders and what a link leads to are left alone, and so is a folder that is a link.
void RemovePartialCopies(const QString& folder);

// True when path leads to a folder (a link followed); the name need not be UTF-8.
bool isFolder(const QString& path);

// Creates path and every missing folder above it with mode 0700. Returns whether path is a
// folder afterwards (an existing folder keeps its mode).
bool MakePrivatePath(const QString& path);

// True when path itself (not a link's target) is a folder owned by the current user.
bool IsOwnFolder(const QString& path);

// Removes path without ever following a symbolic link: a link or file is removed itself, a
// folder with everything inside it, where a link inside is removed as a link. Returns
// whether path is gone; what cannot be removed stays.
bool RemoveTree(const QString& path);

// path with every backslash turned into '/' (a stored path may come from Windows).
QString normalized(const QString& path);

// path with a trailing separator added when it has none.
QString AddPathDelimiter(const QString& path);

// The existing entry of folder whose name equals name without regard to case, as a full
// path; folder + name when there is none.
QString resolveNoCase(const QString& folder, const QString& name);

// A folder listed once, for finding many names in it: resolve(name) gives what
// resolveNoCase(folder, name) gives (the entry of that very name, else the first equal to it
// without regard to case) without a look into the folder for each name. A name with a
// separator goes to resolveNoCase.
class NoCaseFolder {
public:
    explicit NoCaseFolder(const QString& folder);
    QString resolve(const QString& name) const;

private:
    QString m_folder;
    QSet<QString> m_names;
    QHash<QString, QString> m_folded;  // case-folded name: the first entry of it
};

// True when name can be used as a part of a file name: no separator, no control character,
// and not "." or ".." (dots inside a name, as in "Poster ... final", are ordinary).
bool isSafeName(const QString& name);

}  // namespace files
