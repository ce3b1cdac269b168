// The kinds of image the library delivers, as the tool tells users of them:
// one table, read both by `info` (which names the bitmap a file becomes)
// and by refusals (a kind no row names is not read).
#pragma once
#include <string>

#include "tiff_tags.h"

// "8-bit greyscale as an 8-bit palette bitmap", "16-bit RGB with alpha as a
// 24-bit bitmap, the alpha dropped"; "" for a kind the library does not read.
std::string DeliveredKindText(const TiffTags& tags);
// Whether the library reads the kind of image the tags describe.
bool KindIsRead(const TiffTags& tags);
// The kinds read, for a refusal: "bilevel, greyscale (2, 4, 8 or 16 bits), ...".
std::string ReadKindsText();
// The image's kind as a user knows it: "8-bit greyscale", "8-bit RGB with alpha".
std::string KindText(const TiffTags& tags);
