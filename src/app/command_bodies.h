#pragma once
// The bodies of the dispatcher's commands: each opens the windows of the module that owns
// them. Installed once, right after the main window is created and before it is shown,
// together with the long-lived objects of the running program (the data module and the
// field selection dialogs).

class TfrMain;

// Creates datMod, frDisplays and frAllunit (owned by the main window) and fills
// dispatcher().bodies with the commands that exist.
void installCommandBodies(TfrMain* main);
