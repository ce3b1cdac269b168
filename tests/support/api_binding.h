// Binds the three exports of the built library at run time (dlopen on Linux,
// LoadLibrary on Windows), the way a host does, so interface tests exercise
// the real shared library or DLL. Reload gives a freshly loaded module state.
// On 32-bit Windows every call through Api() also checks that the callee
// removed exactly its argument slots from the stack (stdcall); a mismatch
// fails the calling test.
// Programs that link the core instead bind its functions (linked_binding.cpp):
// there Api() is all there is, and the functions after it are not defined.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vortiff.h"

typedef uint32_t(VORTIFF_CALL* ReadTiffFn)(const char*, uint32_t, int32_t, int32_t*, TIFFExtraInfo*, void*, void*,
                                           ProgressCallback);
typedef uint32_t(VORTIFF_CALL* StoreTiffFn)(const char*, uint32_t, TIFFExtraInfo, const void*, const void*,
                                            ProgressCallback);
typedef void(VORTIFF_CALL* SetWindowFn)(uint32_t, uint32_t, uint32_t, uint32_t);

struct ApiBinding {
    ReadTiffFn Read;
    StoreTiffFn Store;
    SetWindowFn SetWindow;
};

// The bound exports; loads the library on first use (aborts the test run if it cannot).
const ApiBinding& Api();
// Unloads and loads the library again, so that its module state is as at load.
void ReloadApi();
// Where the library was loaded from.
std::string ApiLibraryPath();

// One export as the loader finds it by name and by ordinal.
struct ApiExport {
    const char* Name;
    uint16_t Ordinal;     // the ordinal it must have
    const void* ByName;
    const void* ByOrdinal;  // Windows only; null elsewhere
};
// ReadTIFF, StoreTIFF and SetTIFFWindow, looked up both ways at load.
std::vector<ApiExport> ApiExports();
// Calls through Api() so far whose callee left the stack unbalanced.
uint32_t ApiStackImbalances();
