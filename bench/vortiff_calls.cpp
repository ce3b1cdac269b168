#include "vortiff_calls.h"

#include <vortiff.h>

#include <climits>
#include <cstring>

namespace {

int32_t ClampToInt(size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

int32_t Field32(const uint8_t* p) {
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

}  // namespace

BitmapShape ShapeOfHeader(const uint8_t* header) {
    return MakeShape(Field32(header + 4), Field32(header + 8), header[14] | (header[15] << 8));
}

size_t VortiffQuery(const std::string& path, int32_t reduction) {
    uint8_t header[HeaderBytes];
    TIFFExtraInfo extra{};
    int32_t size = 0;
    uint32_t status = ReadTIFF(path.c_str(), ModeQuery, reduction, &size, &extra, header, nullptr, nullptr);
    return status == StatusOk && size > 0 ? static_cast<size_t>(size) : 0;
}

uint32_t VortiffRead(const std::string& path, const ReadArea& area, uint8_t* header, uint8_t* bits,
                     size_t capacity) {
    TIFFExtraInfo extra{};
    int32_t size = ClampToInt(capacity);
    if (area.LastColumn < 0) {
        return ReadTIFF(path.c_str(), ModeTopDown, area.Reduction, &size, &extra, header, bits, nullptr);
    }
    SetTIFFWindow(static_cast<uint32_t>(area.FirstColumn), static_cast<uint32_t>(area.FirstRow),
                  static_cast<uint32_t>(area.LastColumn), static_cast<uint32_t>(area.LastRow));
    return ReadTIFF(path.c_str(), ModeWindow, 1, &size, &extra, header, bits, nullptr);
}

uint32_t VortiffReadBands(const std::string& path, int32_t imageHeight, uint8_t* bits, size_t capacity,
                          const BandSink& sink) {
    uint8_t header[HeaderBytes];
    TIFFExtraInfo extra{};
    int32_t size = ClampToInt(capacity);
    uint32_t status = ReadTIFF(path.c_str(), ModeBottomUp, 1, &size, &extra, header, bits, nullptr);
    // Bands come from the bottom up, each header giving the band's own height.
    int32_t top = imageHeight;
    while (status == StatusOk || status == StatusMoreToCome) {
        int32_t rows = Field32(header + 8);
        top -= rows;
        if (sink) sink(top, rows, bits);
        if (status == StatusOk) break;
        status = ReadTIFF(path.c_str(), ModeNextBand, 1, &size, &extra, header, bits, nullptr);
    }
    return status;
}

uint32_t VortiffStore(const std::string& path, uint32_t mode, const uint8_t* header, const uint8_t* bits) {
    TIFFExtraInfo extra{};
    for (auto& range : extra.DotRange) range = TIFFDotRange{0, 255};
    extra.Predictor = 1;
    return StoreTIFF(path.c_str(), mode, extra, header, bits, nullptr);
}
