#pragma once
// Everything the running program keeps between handlers has one owner each:
//   viewerState()      settings, installations, the open job, working-copy folders (settings/)
//   windowRefs()       references to the program's dialogs and windows (jobdata/)
//   StripColors()      the strip view's colours (jobdata/strip_rows.h)
//   viewerOpenJob()    the open job's value with its decoded measurements (jobdata/)
//   the language table (settings/language.h), the table passwords and the tables kept
//   decoded between queries (platform/localsql/)
// resetProgramState() puts all of them back to how the program starts, so that a test
// starts from a known state with one call.

// A fresh viewer state, no window references, black strip colours, no language table, no table
// passwords, no kept tables.
void resetProgramState();
