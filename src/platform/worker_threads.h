// Starting and joining the threads a call runs beside it, with the test
// seam's thread fault (a thread the system cannot start) and its count of
// threads started and not yet joined.
#pragma once
#include <cstdint>

#include "platform/os_thread.h"

bool StartWorkerThread(OsThread* thread, uint32_t stackBytes);
void JoinWorkerThread(OsThread* thread);
// A started thread of the process this one was forked from: it does not run
// here, so it is not joined, only counted as gone.
void ForgetWorkerThread(OsThread* thread);
// The calling process, to tell a forked child from the process that started
// the threads.
uint32_t WorkerProcess();
