// A host that unloads the library with a band read or a multi-part image
// still open: the input file is closed, so that it is no longer held, and
// the unfinished image's new file is removed, so that nothing is left.
#include "platform/module_lock.h"
#include "platform/unload_hook.h"
#include "read/read_driver.h"
#include "write/write_driver.h"

void ReleaseModuleOnUnload() {
    AbandonRead();
    AbandonStore();
}

void ReleaseModuleAtExit() {
    // A thread stopped inside a call left the state half changed (and this
    // thread may itself be inside one, ending the process from a callback).
    if (!TryTakeModuleLock()) return;
    AbandonStore();
    ReleaseModuleLock();
}
