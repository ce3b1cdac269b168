// The fault seam's state and counters, linked into the test builds only.
#include "platform/faults.h"

namespace {

struct FaultState {
    FaultOp Op;
    FaultKind Kind;
    bool Fired;
    uint32_t Nth;
    uint32_t Calls[FaultOpCount];
    int32_t OpenFiles;
    int32_t LiveBlocks;
    int32_t LiveThreads;
};

FaultState Faults;

void ResetCalls() {
    for (uint32_t& c : Faults.Calls) c = 0;
    Faults.Fired = false;
}

}  // namespace

void ArmFault(FaultOp op, uint32_t nth, FaultKind kind) {
    ResetCalls();
    Faults.Op = op;
    Faults.Nth = nth;
    Faults.Kind = kind;
}

void ClearFaults() {
    ResetCalls();
    Faults.Kind = FaultNone;
}

uint32_t FaultCalls(FaultOp op) { return op < FaultOpCount ? Faults.Calls[op] : 0; }

bool FaultFired() { return Faults.Fired; }

void FaultMadeNoDifference() { Faults.Fired = false; }

FaultKind NextFault(FaultOp op) {
    uint32_t call = ++Faults.Calls[op];
    if (Faults.Kind == FaultNone || op != Faults.Op || call != Faults.Nth) return FaultNone;
    Faults.Fired = true;
    return Faults.Kind;
}

int32_t OpenFileCount() { return Faults.OpenFiles; }
int32_t LiveBlockCount() { return Faults.LiveBlocks; }
void NoteFileOpened() { Faults.OpenFiles++; }
void NoteFileClosed() { Faults.OpenFiles--; }
void NoteBlockTaken() { Faults.LiveBlocks++; }
void NoteBlockReleased() { Faults.LiveBlocks--; }
int32_t LiveThreadCount() { return Faults.LiveThreads; }
void NoteThreadStarted() { Faults.LiveThreads++; }
void NoteThreadJoined() { Faults.LiveThreads--; }
