// Hands the bytes gathered in RawStrip to the file: a whole strip, or in
// single-strip mode a piece of the one strip.
#pragma once

// Writes or compresses the first BufferFill bytes of RawStrip, records the
// strip (normal mode) and empties RawStrip.
void WriteStrip();
