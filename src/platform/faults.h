// Test seam of the platform layer: makes the n-th call of one operation come
// up short or be refused, and counts open files, live memory blocks and
// worker threads not yet joined.
// Only test builds (VORTIFF_TEST_HOOKS) have it, from tests/hooks/; elsewhere
// the hooks are empty inline functions that leave no code, symbol or cost.
#pragma once
#include <cstdint>

enum FaultOp : uint8_t {
    FaultOpen,      // FileOpenRead
    FaultCreate,    // FileCreateBeside
    FaultRead,      // FileRead, FileReadAt
    FaultWrite,     // FileWrite
    FaultSeek,      // FileSeek, FileSeekEnd
    FaultPosition,  // FilePosition
    FaultClose,     // FileClose
    FaultDelete,    // FileDeleteNew
    FaultAlloc,     // MemAlloc
    FaultInspect,   // FileInspectTarget
    FaultSync,      // FileSync
    FaultReplace,   // FileReplace
    FaultSize,      // FileSize
    FaultWriteBack, // FileStartWriteBack
    FaultReady,     // FileReadyNew
    FaultThread,    // StartWorkerThread (a thread the system cannot start)
    FaultOpCount
};

enum FaultKind : uint8_t {
    FaultNone,
    FaultShort,   // a read or write moves one byte fewer than asked
    FaultRefuse   // the operation fails outright (an allocation returns null)
};

#ifdef VORTIFF_TEST_HOOKS

// Arms one fault: the nth call (1-based, counted from now) of op gets kind.
// Resets all call counters.
void ArmFault(FaultOp op, uint32_t nth, FaultKind kind);
// Disarms and resets the counters.
void ClearFaults();
// Calls of op since the last ArmFault or ClearFaults.
uint32_t FaultCalls(FaultOp op);
// Whether the armed fault has fired.
bool FaultFired();
// The fault that just fired could not change its call's outcome (a short
// read that met the end of the file anyway): it counts as not fired.
void FaultMadeNoDifference();
// Consulted by each platform operation: the fault for this call, if any.
FaultKind NextFault(FaultOp op);

// Files opened or created and not yet closed; memory blocks not yet released.
int32_t OpenFileCount();
int32_t LiveBlockCount();
// Worker threads started and not yet joined.
int32_t LiveThreadCount();
void NoteFileOpened();
void NoteFileClosed();
void NoteBlockTaken();
void NoteBlockReleased();
void NoteThreadStarted();
void NoteThreadJoined();

// Makes stores create their new files named, as where the system cannot
// create unnamed ones.
extern bool UnnamedNewFilesDisabled;

#else

inline FaultKind NextFault(FaultOp) { return FaultNone; }
inline void FaultMadeNoDifference() {}
inline void NoteFileOpened() {}
inline void NoteFileClosed() {}
inline void NoteBlockTaken() {}
inline void NoteBlockReleased() {}
inline void NoteThreadStarted() {}
inline void NoteThreadJoined() {}
constexpr bool UnnamedNewFilesDisabled = false;

#endif
