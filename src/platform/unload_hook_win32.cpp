// The DLL's entry point. FreeLibrary's detach (reserved null) and the end of
// the process (reserved not null) both clean up: at the end of the process
// the system closes the handles, but an unfinished store's new file would
// stay. The clean-up touches nothing while a call holds the module lock,
// as a thread stopped inside a call at the end of the process does.
#ifdef _WIN32
#include <windows.h>

#include "platform/unload_hook.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) ReleaseModuleOnUnload();
    return TRUE;
}

#endif
