#include "jobdata/program_state.h"

#include "jobdata/window_refs.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

WindowRefs& windowRefs() {
    static WindowRefs refs;
    return refs;
}

void resetProgramState() {
    resetViewerState();
    windowRefs() = WindowRefs{};
    FreeLanguageTable(false);
    localsql::clearPasswords();
    localsql::clearKeptTables();
}
