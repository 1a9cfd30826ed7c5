#pragma once
// The working copies of an installation: the viewer never reads the press's tables where
// they lie but copies of them in <program folder>Temp/<installation index + 1>/, with the
// installation's layout: Data/job.* (the job table), Meas/<Code>.DB (a job's measurement
// table) and Meas/QRP/<Job>_<Code>.QRP (its stored report). The working folders are private
// to the user (mode 0700) and so are the copies (0600).

#include <QString>

// Working-copy folder of installation index: <base>Temp/<index + 1>/ (base ends with a separator).
QString WorkingCopyFolder(const QString& base, int machineIndex);

// The working folder installation index uses, created (with Data, Meas and Meas/QRP) when
// missing: the one in programDataFolder() when it is, or can be made, a real folder of the
// current user; otherwise (a Temp folder that is a link, or a Temp/<n> of another user in a
// shared program folder) the one in userDataFolder().
QString PrepareWorkingCopyFolder(int machineIndex);

// Refresh when an installation is chosen: creates the working folder with Data, Meas and
// Meas/QRP, removes what copies into Data cut short left behind, then copies the
// <installation>Data/job.* files. The files of the job table belong together (a table and
// its memo file): when any of them differs from its copy, all of them are copied again. A
// table (.DB) and its memo file (.MB) are copied as far as their headers declare (see
// paradox::declaredTableLength and declaredMemoLength), other files whole; a copy is current
// when it has the source's modification time and declared length (files::SourceDiffers).
void RefreshJobTableCopies(const QString& installationFolder, const QString& workingFolder);

// Refresh when a job is confirmed: the measurement table <Code>.DB, as far as its header
// declares, and the stored report <Job>_<Code>.QRP; first, what copies into Meas and
// Meas/QRP cut short left behind is removed. Raises ostrel::Error when code cannot name a file (a
// path separator,
// "." or "..", or a control character). A job name that cannot name a file only leaves the
// stored report uncopied.
void RefreshJobCopies(const QString& installationFolder, const QString& workingFolder,
                      const QString& job, const QString& code);

// Removes a working folder Temp/<number>/ and everything inside it without following a link:
// a Temp/<number> that is a link is removed as a link, and a folder of another user is left
// alone. Any other path is ignored.
void RemoveWorkingCopies(const QString& workingFolder);

// When installation index is deleted: RemoveWorkingCopies on each folder that
// PrepareWorkingCopyFolder may have chosen for it.
void RemoveInstallationCopies(int machineIndex);
