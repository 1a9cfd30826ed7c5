#pragma once
// The working copies of an installation: the viewer never reads the press's tables where
// they lie but copies of them in <program folder>Temp/<installation index + 1>/, with the
// installation's layout: Data/job.* (the job table), Meas/<Code>.DB (a job's measurement
// table) and Meas/QRP/<Job>_<Code>.QRP (its stored report).

#include <QString>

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
