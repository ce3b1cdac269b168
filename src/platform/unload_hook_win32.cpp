// The DLL's entry point. FreeLibrary's detach (reserved null) cleans up all
// open work. At the end of the process (reserved not null) the system closes
// the handles itself, but an unfinished store's new file would stay: it is
// removed where no thread was stopped inside a call.
#ifdef _WIN32
#include <windows.h>

#include "platform/unload_hook.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    if (reserved == nullptr) {
        ReleaseModuleOnUnload();
    } else {
        ReleaseModuleAtExit();
    }
    return TRUE;
}

#endif
