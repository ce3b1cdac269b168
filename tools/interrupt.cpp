/*
 * Turns stop signals into one flag, which the handlers set and InterruptRequested polls; nothing
 * here clears it.
 */
#include "interrupt.h"

#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
    // FALSE passes other console events on to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    gInterrupted = 1;
    return TRUE;
}
#else
extern "C" void OnSignal(int) { gInterrupted = 1; }

void Catch(int signal) {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the handler, rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

void WatchForInterrupt() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    Catch(SIGINT);
    Catch(SIGTERM);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool InterruptRequested() { return gInterrupted != 0; }
