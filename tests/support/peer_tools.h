// Peer programs run as a shell would: libtiff's tiffcp and the Pillow file
// maker in tests/peer. Each returns "" on success, else what went wrong
// (the command and its error output).
#pragma once
#include <string>
#include <vector>

namespace peerread {

std::string RunTiffcp(const std::string& options, const std::string& from, const std::string& to);
// Runs tiffset once with options on a file, which it changes in place.
std::string RunTiffset(const std::string& options, const std::string& file);

// Writes files of ImageMagick and tifffile, those of them installed, into
// folder with tests/peer/make_writer_files.py; their names in folder/made.txt.
std::string RunWriterFiles(const std::string& folder);

// Whether /usr/bin/python3 can import PIL.
bool PillowAvailable();

struct PillowRequest {
    std::string Out;
    std::string Mode;         // "1", "P", "RGB" or "CMYK"
    unsigned Width = 0;
    unsigned Height = 0;
    std::string Compression;  // "none", "tiff_lzw" or "packbits"
    std::string RawPath;      // rows as TIFF packs them (bits for "1", bytes otherwise)
    std::string PalettePath;  // 768 bytes red, green, blue per entry, for "P"; else ""
    unsigned Dpi = 0;         // 0: no resolution
    unsigned StripSize = 0;   // bytes per strip for the compressed writers; 0: Pillow's default
};
std::string RunPillow(const PillowRequest& request);

// Whether /usr/bin/python3 can import tifffile.
bool TifffileAvailable();

struct TifffileRequest {
    std::string Out;
    std::string Kind;  // "rgb", "palette" or "cmyk"
    unsigned Width = 0;
    unsigned Height = 0;
    unsigned TileWidth = 0;
    unsigned TileLength = 0;
    bool BigEndian = false;
    std::string RawPath;       // one byte per sample
    std::string ColorMapPath;  // palette: 16-bit little-endian values, all reds, greens, blues
};
std::string RunTifffile(const TifffileRequest& request);
// Pillow's reading of a TIFF file: its mode ("P", "RGB", "CMYK", ...) and raw
// pixels (one byte per colour-table index or per sample), in *mode and *pixels.
std::string ReadWithPillow(const std::string& tiff, std::string* mode, std::vector<unsigned char>* pixels);

}  // namespace peerread
