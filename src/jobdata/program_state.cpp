/*
 * Holds the window references and strip colours as function-local statics. resetProgramState puts
 * every part of the program's state back to its starting value: viewer state, windows, colours,
 * language table, passwords, kept tables and the open job.
 */
#include "jobdata/program_state.h"

#include "jobdata/strip_rows.h"
#include "jobdata/viewer_open_job.h"
#include "jobdata/window_refs.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

WindowRefs& windowRefs() {
    static WindowRefs refs;
    return refs;
}

StripColorTable& StripColors() {
    static StripColorTable colours;
    return colours;
}

void resetProgramState() {
    resetViewerState();
    windowRefs() = WindowRefs{};
    StripColors() = StripColorTable{};
    FreeLanguageTable(false);
    localsql::clearPasswords();
    localsql::clearKeptTables();
    resetViewerOpenJob();
}
