#pragma once
// The bodies of the dispatcher's commands: each opens the windows of the module that owns
// them. Installed once, right after the main window is created and before it is shown,
// together with the long-lived objects of the running program (the data module and the
// field selection dialogs).

#include "jobdata/job_dialog.h"

class TfrMain;

// Creates datMod, frDisplays and frAllunit (owned by the main window) and fills
// dispatcher().bodies with the commands that exist.
void installCommandBodies(TfrMain* main);

// What the job dialog's OK does to the viewer beyond the job state: the view windows
// closed and the field lists filled anew.
TfrJob::Hooks viewerJobDialogHooks();
