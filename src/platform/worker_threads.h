// Starting and joining the threads a call runs beside it, with the test
// seam's thread fault (a thread the system cannot start) and its count of
// threads started and not yet joined.
#pragma once
#include <cstdint>

#include "platform/os_thread.h"

bool StartWorkerThread(OsThread* thread, uint32_t stackBytes);
void JoinWorkerThread(OsThread* thread);
