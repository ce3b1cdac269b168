// Binds the three exports of the built library at run time (dlopen on Linux,
// LoadLibrary on Windows), the way a host does, so interface tests exercise
// the real shared library or DLL. Reload gives a freshly loaded module state.
#pragma once
#include <cstdint>
#include <string>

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
