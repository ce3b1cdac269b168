// What the library reads, as it answers when asked (library_probe.h), in
// the words of a refusal: "uncompressed, PackBits, LZW and Deflate". Each
// list is asked for once per run, and only when a refusal needs it.
#pragma once
#include <cstdint>
#include <string>

// "LZW", "JPEG", "Deflate", ... or "scheme N" for a number no one names.
std::string CompressionName(uint32_t compression);
// "uncompressed, PackBits, LZW and Deflate": the compressions read.
std::string ReadCompressionsText();
// "bilevel, greyscale (2, 4, 8 or 16 bits), ...": the kinds read.
std::string ReadKindsText();
// "3 (turned by 180 degrees)", or the number alone where it has no name.
std::string OrientationText(uint32_t orientation);
// "only 1 (rows from the top, columns from the left) is": the orientations read.
std::string ReadOrientationsText();
// "only 1 (interleaved samples) and 2 (separate planes) are".
std::string ReadPlanarText();
