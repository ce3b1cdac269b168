#include "api_binding.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

ApiBinding Bound;
void* Module;

std::string LibraryPath() {
    const char* fromEnv = std::getenv("VORTIFF_LIBRARY");
    if (fromEnv != nullptr && fromEnv[0] != '\0') return fromEnv;
#ifdef VORTIFF_LIBRARY_FILE
    return VORTIFF_LIBRARY_FILE;
#else
    return "Vortiff.dll";
#endif
}

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "api binding: %s (%s)\n", what, LibraryPath().c_str());
    std::abort();
}

void* Symbol(const char* name) {
#ifdef _WIN32
    void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Module), name));
#else
    void* p = dlsym(Module, name);
#endif
    if (p == nullptr) Die(name);
    return p;
}

void Load() {
#ifdef _WIN32
    Module = reinterpret_cast<void*>(LoadLibraryA(LibraryPath().c_str()));
#else
    Module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (Module == nullptr) Die("cannot load the library");
    Bound.Read = reinterpret_cast<ReadTiffFn>(Symbol("ReadTIFF"));
    Bound.Store = reinterpret_cast<StoreTiffFn>(Symbol("StoreTIFF"));
    Bound.SetWindow = reinterpret_cast<SetWindowFn>(Symbol("SetTIFFWindow"));
}

void Unload() {
    if (Module == nullptr) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(Module));
#else
    dlclose(Module);
#endif
    Module = nullptr;
}

}  // namespace

const ApiBinding& Api() {
    if (Module == nullptr) Load();
    return Bound;
}

void ReloadApi() {
    Unload();
    Load();
}

std::string ApiLibraryPath() { return LibraryPath(); }
