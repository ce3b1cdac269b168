#include "platform/worker_threads.h"

#include "platform/faults.h"
#include "platform/os_file.h"

bool StartWorkerThread(OsThread* thread, uint32_t stackBytes) {
    if (NextFault(FaultThread) != FaultNone) return false;
    if (!OsStartThread(thread, stackBytes)) return false;
    NoteThreadStarted();
    return true;
}

void JoinWorkerThread(OsThread* thread) {
    OsJoinThread(thread);
    NoteThreadJoined();
}

void ForgetWorkerThread(OsThread*) { NoteThreadJoined(); }

uint32_t WorkerProcess() { return OsProcessId(); }
