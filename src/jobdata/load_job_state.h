#pragma once
// Fills the open-job part of the viewer state from the job row the user confirmed in the
// job dialog, and remembers the installation and job in the settings file.

#include "jobdata/job_row.h"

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

// How the row's columns are read. Integer: null 0; a number as it stands (a fraction
// rounded to the nearest, halves to even); text as a decimal integer, 0 when it is not one.
std::int32_t rowInteger(const JobRow& row, const QString& column);
// Text: null is empty.
QString rowText(const JobRow& row, const QString& column);
// Memo lines: split at CR, LF or CR LF; a break at the very end opens no further line; an
// empty memo has no lines.
QStringList rowMemoLines(const JobRow& row, const QString& column);
QStringList splitMemoLines(const QString& memo);
