// A host that unloads the library with a band read or a multi-part image
// still open: the input file is closed, so that it is no longer held, and
// the unfinished image's new file is removed, so that nothing is left. At
// the end of a process another thread may still be inside a call: its state
// is left alone, and the system closes the files.
#include "platform/module_lock.h"
#include "platform/unload_hook.h"
#include "read/read_driver.h"
#include "write/write_driver.h"

void ReleaseModuleOnUnload() {
    if (!TryTakeModuleLock()) return;
    AbandonRead();
    AbandonStore();
    ReleaseModuleLock();
}
