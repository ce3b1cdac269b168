// Input files for the reads, written by libtiff as its tools would write them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "synthetic_image.h"

// Strips of about 8 KiB or one strip for the whole image, or square tiles.
enum class StripLayout { About8K, OneStrip, Tiles256, Tiles1024 };

struct InputFile {
    TestImage Image;
    uint16_t Compression;  // 1, 5 (LZW), 8 (Deflate) or 32773 (PackBits)
    StripLayout Layout;
    std::string Path;
    uint16_t Predictor = 1;  // 2: horizontal differencing (8-bit samples)
};

const char* CompressionName(uint16_t compression);
const char* LayoutName(StripLayout layout);

// Writes the file at file.Path; false (with a message on stderr) on failure.
bool WritePeerFile(const InputFile& file);

// Writes every file, making each image's rows once for all files of it.
bool WritePeerFiles(const std::vector<InputFile>& files);

// Counts libtiff's warnings and errors from now on, instead of printing them.
void CatchPeerMessages();
int32_t PeerMessageCount();
void ResetPeerMessages();
