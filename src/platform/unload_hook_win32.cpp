// The DLL's entry point: only FreeLibrary's detach does work. At the end of
// the process (reserved not null) the system closes the handles itself, and
// other threads may already be gone mid-call.
#ifdef _WIN32
#include <windows.h>

#include "platform/unload_hook.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ReleaseModuleOnUnload();
    return TRUE;
}

#endif
