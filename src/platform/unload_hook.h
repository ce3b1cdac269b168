// Run when the library is unloaded (FreeLibrary, dlclose) with work still
// open; defined by the exports' side, called by the system's unload entry.
#pragma once

void ReleaseModuleOnUnload();
// At the end of the process, where other threads may have been stopped
// inside a call: removes an unfinished store's new file only when no call
// is running (none holds the module lock), and touches nothing otherwise.
void ReleaseModuleAtExit();
