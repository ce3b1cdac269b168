// dlclose runs this; so does the end of the process, where closing and
// removing an unfinished store's new file does no harm either.
#ifndef _WIN32
#include "platform/unload_hook.h"

namespace {

__attribute__((destructor)) void OnUnload() { ReleaseModuleOnUnload(); }

}  // namespace

#endif
