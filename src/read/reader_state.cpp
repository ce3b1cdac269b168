/*
 * Defines the one record that successive read calls share.
 */
#include "read/reader_state.h"

// Static zeroing leaves no band read open at first.
ReaderState Reader;
