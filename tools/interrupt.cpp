#include "interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void WatchForInterrupt() { std::signal(SIGINT, OnInterrupt); }

bool InterruptRequested() { return gInterrupted != 0; }
