// Ctrl-C handling: the first SIGINT only raises a flag, which the progress
// callback turns into a stop request so that the library can clean up; a
// second one ends the process the usual way.
#pragma once

void WatchForInterrupt();
bool InterruptRequested();
