#pragma once
// Fills the open-job part of the viewer state from the job row the user confirmed in the
// job dialog, and remembers the installation and job in the settings file.

#include "jobdata/open_job/job_row.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// machineIndex: position of the installation in MachineNames (from 0); workingFolder: its
// working-copy folder (gets a trailing separator when it has none); row: the job row with at
// least the columns of the job list query. Replaces the whole open-job part: the memo arrays
// are first reset (SysField 0, StripeColor and FullField -1), so nothing of an earlier job
// survives in them, and no memo can write past their 64 entries per strip. Finally writes
// section Selected of the settings file (AccessSettings operation 3) and so raises
// ostrel::Error when the settings file cannot be written; the open-job part is filled by then.
void LoadJobState(std::int32_t machineIndex, const QString& workingFolder, const JobRow& row);

// The first part of LoadJobState: the open-job part of the viewer state from the row,
// without touching the settings file (ostrel-cli loads a job this way).
void FillJobState(std::int32_t machineIndex, const QString& workingFolder, const JobRow& row);
