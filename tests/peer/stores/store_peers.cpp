#include "store_peers.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "temp_dir.h"

namespace {

std::string* Caught = nullptr;
TIFFErrorHandler SavedError = nullptr;
TIFFErrorHandler SavedWarning = nullptr;

void Catch(const char* module, const char* format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    if (Caught != nullptr) *Caught += std::string(module != nullptr ? module : "") + ": " + text + "\n";
}

template <typename T>
std::vector<uint64_t> Widened(const T* values, uint32_t n) {
    return values != nullptr ? std::vector<uint64_t>(values, values + n) : std::vector<uint64_t>();
}

void ReadColours(TIFF* tif, LibtiffStore* out) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr, bits = 0, photometric = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_PALETTE && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        uint32_t n = 1u << bits;
        for (const uint16_t* run : {red, green, blue}) out->ColorMap.insert(out->ColorMap.end(), run, run + n);
    }
    uint16_t low = 0, high = 0;
    if (TIFFGetField(tif, TIFFTAG_DOTRANGE, &low, &high)) out->DotRange = {low, high};
}

void ReadPixels(TIFF* tif, LibtiffStore* out) {
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); s++) {
        tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), -1);
        if (got < 0) return;
        out->Pixels.insert(out->Pixels.end(), strip.begin(), strip.begin() + got);
    }
}

}  // namespace

void LibtiffQuiet::SetUp() {
    SavedError = TIFFSetErrorHandler(Catch);
    SavedWarning = TIFFSetWarningHandler(Catch);
}

void LibtiffQuiet::TearDown() {
    TIFFSetErrorHandler(SavedError);
    TIFFSetWarningHandler(SavedWarning);
}

LibtiffStore ReadWithLibtiff(const std::string& path, bool withPixels) {
    LibtiffStore out;
    Caught = &out.Messages;
    // "c": no strip chopping, so that libtiff reports the strips as written.
    TIFF* tif = TIFFOpen(path.c_str(), "rc");
    if (tif != nullptr) {
        out.Opened = true;
        out.BigTiff = TIFFIsBigTIFF(tif) != 0;
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &out.RowsPerStrip);
        uint64_t* offsets = nullptr;
        uint64_t* counts = nullptr;
        uint32_t n = TIFFNumberOfStrips(tif);
        if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets)) out.Offsets = Widened(offsets, n);
        if (TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts)) out.Counts = Widened(counts, n);
        ReadColours(tif, &out);
        if (withPixels) ReadPixels(tif, &out);
        TIFFClose(tif);
    }
    Caught = nullptr;
    return out;
}

std::string CheckPeerPixels(const std::string& path, const StoreBitmap& whole, const std::string& kind) {
    std::string raw = path + ".raw";
    std::string report = path + ".peers";
    WriteWholeFile(raw, ExpectedTiffRows(whole));
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    std::string command = std::string("/usr/bin/python3 '") + (source != nullptr ? source : ".") +
                          "/tests/peer/stores/check_peer_pixels.py' '" + path + "' '" + raw + "' " +
                          std::to_string(whole.BitCount) + " " + std::to_string(whole.Width) + " " +
                          std::to_string(whole.Height) + " " + kind + " >'" + report + "' 2>&1";
    int rc = std::system(command.c_str());
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(raw.c_str());
    std::remove(report.c_str());
    return rc == 0 ? "" : "peers: " + text;
}
