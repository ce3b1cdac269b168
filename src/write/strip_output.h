// Hands the bytes gathered at StripBytes to the file: a whole strip, or a
// piece of a row longer than RawStrip, which is a strip of its own.
#pragma once

// Points StripBytes at the place for the next strip, with room for
// StripLimit bytes (flushing the output buffer when an uncompressed strip
// needs the room).
void PlaceStrip();
// Writes or compresses the first BufferFill bytes at StripBytes, records
// the strip (rows up to RawStrip), empties it and places the next one.
void WriteStrip();
// Ends the strip of a long row once its last piece is gathered: writes that
// piece, closes the row's code stream and records the strip.
void EndLongRow();
