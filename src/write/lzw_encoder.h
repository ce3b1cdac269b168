// The TIFF LZW encoder: compresses RawStrip into the output file through its
// own 8,192-byte buffer.
#pragma once
#include <cstdint>

// Closes any code stream: no pending bits, no pending string.
void ResetEncoder();
// Empties every child list of the string table.
void ResetEncoderTable();
// Appends the low width bits of code to the output, most significant first.
void PutCode(uint16_t code, uint8_t width);
// Compresses the first count bytes of RawStrip into the open code stream,
// opening one if needed; finish closes the stream. Returns the bytes this
// call sent to the file.
uint16_t LzwCompress(uint16_t count, bool finish);
