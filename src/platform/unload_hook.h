// Run when the library is unloaded (FreeLibrary, dlclose) with work still
// open; defined by the exports' side, called by the system's unload entry.
#pragma once

void ReleaseModuleOnUnload();
