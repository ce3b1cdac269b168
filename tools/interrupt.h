// Ctrl-C handling: SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break)
// only raise a flag, which the progress callback turns into a stop request
// so that the library can clean up. The handlers stay in place to the end:
// a second signal cannot kill the tool halfway through that clean-up.
// SIGXFSZ is ignored, so that a file-size limit makes a write fail (which
// the library reports and cleans up after) instead of ending the process.
#pragma once

void WatchForInterrupt();
bool InterruptRequested();
