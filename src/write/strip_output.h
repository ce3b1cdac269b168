// Hands the bytes gathered at StripBytes to the file: a whole strip, or in
// single-strip mode a piece of the one strip.
#pragma once

// Points StripBytes at the place for the next strip, with room for
// StripLimit bytes (flushing the output buffer when an uncompressed strip
// needs the room).
void PlaceStrip();
// Writes or compresses the first BufferFill bytes at StripBytes, records
// the strip (normal mode), empties it and places the next one.
void WriteStrip();
