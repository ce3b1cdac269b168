// A host that unloads the library with a band read or a multi-part image
// still open: the input file is closed, so that it is no longer held, and
// the unfinished image's new file is removed, so that nothing is left.
#include "platform/unload_hook.h"
#include "read/read_driver.h"
#include "write/write_driver.h"

void ReleaseModuleOnUnload() {
    AbandonRead();
    AbandonStore();
}
