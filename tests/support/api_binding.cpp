/*
 * Loads the library under test at run time and hands its three exports to tests as typed function
 * pointers. The first call to Api loads the module, looks up each export and fills one shared
 * binding; later calls return that same binding until ReloadApi replaces its contents. With
 * VORTIFF_STACK_CHECK the binding points at wrappers that pass through a checking thunk, which
 * record a test failure when an export leaves the stack unbalanced.
 */
#include "api_binding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "stack_check.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

ApiBinding Bound;
// Null means not loaded; Api and Unload both decide by it.
void* Module;
// The order is fixed: Load and the checked wrappers pick entries by index 0, 1 and 2.
ApiExport Exports[3] = {
    {"ReadTIFF", 1, nullptr, nullptr},
    {"StoreTIFF", 2, nullptr, nullptr},
    {"SetTIFFWindow", 3, nullptr, nullptr},
};
// Runs on across reloads; nothing here resets it.
uint32_t StackImbalances;

std::string LibraryPath() {
    const char* fromEnv = std::getenv("VORTIFF_LIBRARY");
    // An empty variable counts as unset and falls through to the built-in choice.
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

void* SymbolByName(const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Module), name));
#else
    return dlsym(Module, name);
#endif
}

void* SymbolByOrdinal(uint16_t ordinal) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Module), MAKEINTRESOURCEA(ordinal)));
#else
    (void)ordinal;
    // dlsym has no lookup by ordinal, so ByOrdinal stays null here.
    return nullptr;
#endif
}

#ifdef VORTIFF_STACK_CHECK
// Each wrapper has the export's own type, so tests see no difference; it
// lays the arguments out as the 32-bit slots the export takes and calls the
// export through the checking thunk.
uint32_t CallExport(const ApiExport& exported, const uint32_t* slots, uint32_t count) {
    int32_t delta = 0;
    uint32_t result = VortiffCallChecked(exported.ByName, slots, count, &delta);
    if (delta != 0) {
        ++StackImbalances;
        // A stdcall callee removes its own arguments: 8 slots, or 32 bytes, for ReadTIFF and 10
        // slots, or 40 bytes, for StoreTIFF.
        ADD_FAILURE() << exported.Name << " left the stack off by " << delta << " bytes after taking "
                      << count * 4 << " bytes of arguments: not stdcall";
    }
    return result;
}

// Keeps the whole address only where pointers are 32 bits wide.
uint32_t Slot(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

uint32_t VORTIFF_CALL CheckedRead(const char* name, uint32_t mode, int32_t reduction, int32_t* size,
                                  TIFFExtraInfo* extra, void* header, void* bits, ProgressCallback progress) {
    const uint32_t slots[8] = {Slot(name),  static_cast<uint32_t>(mode), static_cast<uint32_t>(reduction),
                               Slot(size),  Slot(extra),  Slot(header), Slot(bits),
                               Slot(reinterpret_cast<const void*>(progress))};
    return CallExport(Exports[0], slots, 8);
}

uint32_t VORTIFF_CALL CheckedStore(const char* name, uint32_t mode, TIFFExtraInfo extra, const void* header,
                                   const void* bits, ProgressCallback progress) {
    // The 20-byte record travels by value in five slots, in offset order.
    uint32_t slots[10] = {Slot(name), mode};
    // 20 bytes fill slots 2 to 6, so header starts at 7; a change in the record's size moves every
    // later index and the count.
    std::memcpy(&slots[2], &extra, sizeof extra);
    slots[7] = Slot(header);
    slots[8] = Slot(bits);
    slots[9] = Slot(reinterpret_cast<const void*>(progress));
    return CallExport(Exports[1], slots, 10);
}

void VORTIFF_CALL CheckedSetWindow(uint32_t firstColumn, uint32_t firstRow, uint32_t lastColumn,
                                   uint32_t lastRow) {
    const uint32_t slots[4] = {firstColumn, firstRow, lastColumn, lastRow};
    CallExport(Exports[2], slots, 4);
}
#endif

void Load() {
#ifdef _WIN32
    Module = reinterpret_cast<void*>(LoadLibraryA(LibraryPath().c_str()));
#else
    Module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (Module == nullptr) Die("cannot load the library");
    for (ApiExport& e : Exports) {
        e.ByName = SymbolByName(e.Name);
        // A missing name is fatal, while a missing ordinal is left null for the caller to see.
        if (e.ByName == nullptr) Die(e.Name);
        e.ByOrdinal = SymbolByOrdinal(e.Ordinal);
    }
#ifdef VORTIFF_STACK_CHECK
    Bound.Read = CheckedRead;
    Bound.Store = CheckedStore;
    Bound.SetWindow = CheckedSetWindow;
#else
    Bound.Read = reinterpret_cast<ReadTiffFn>(const_cast<void*>(Exports[0].ByName));
    Bound.Store = reinterpret_cast<StoreTiffFn>(const_cast<void*>(Exports[1].ByName));
    Bound.SetWindow = reinterpret_cast<SetWindowFn>(const_cast<void*>(Exports[2].ByName));
#endif
}

void Unload() {
    if (Module == nullptr) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(Module));
#else
    dlclose(Module);
#endif
    // Bound and Exports still hold the old addresses until Load runs again.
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

std::vector<ApiExport> ApiExports() {
    // Makes sure the addresses are filled in before the copy; a copy kept across ReloadApi may
    // hold stale ones.
    Api();
    return std::vector<ApiExport>(std::begin(Exports), std::end(Exports));
}

uint32_t ApiStackImbalances() { return StackImbalances; }
