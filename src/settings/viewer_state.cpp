/*
 * One function-local static ViewerState, returned by reference and reset by assignment in place.
 */
#include "settings/viewer_state.h"

namespace {
ViewerState& stateStorage() {
    static ViewerState state;
    return state;
}
}  // namespace

ViewerState& viewerState() {
    return stateStorage();
}

void resetViewerState() {
    stateStorage() = ViewerState{};
}
