#include "read_call.h"

#include <algorithm>
#include <cstring>

#include "api_binding.h"

namespace {

int32_t HeaderField32(const std::vector<uint8_t>& h, size_t at) {
    if (h.size() < at + 4) return 0;
    int32_t v;
    std::memcpy(&v, h.data() + at, 4);
    return v;
}

// The one call every helper makes: buffers of exactly the given sizes, all
// marked first.
ReadOutcome Call(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize, size_t headerSize,
                 size_t bitsSize, ProgressCallback progress) {
    ReadOutcome out;
    out.BufferSize = bufferSize;
    out.Header.assign(headerSize, UnwrittenByte);
    out.Bits.assign(bitsSize, UnwrittenByte);
    std::memset(&out.Extra, UnwrittenByte, sizeof out.Extra);
    out.Status = Api().Read(path.c_str(), mode, reduction, &out.BufferSize, &out.Extra, out.Header.data(),
                            out.Bits.empty() ? nullptr : out.Bits.data(), progress);
    return out;
}

size_t BitsBytes(int32_t bufferSize) { return bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0; }

}  // namespace

int32_t ReadOutcome::Width() const { return HeaderField32(Header, 4); }
int32_t ReadOutcome::Height() const { return HeaderField32(Header, 8); }
uint16_t ReadOutcome::BitCount() const { return static_cast<uint16_t>(HeaderField32(Header, 12) >> 16); }
int32_t ReadOutcome::XPelsPerMeter() const { return HeaderField32(Header, 24); }
int32_t ReadOutcome::YPelsPerMeter() const { return HeaderField32(Header, 28); }

VortiffBitmapInfoHeader ReadOutcome::Info() const {
    VortiffBitmapInfoHeader info;
    std::memset(&info, UnwrittenByte, sizeof info);
    std::memcpy(&info, Header.data(), std::min(Header.size(), sizeof info));
    return info;
}

std::vector<uint8_t> ReadOutcome::ColorTable() const {
    if (Header.size() <= sizeof(VortiffBitmapInfoHeader)) return {};
    return std::vector<uint8_t>(Header.begin() + sizeof(VortiffBitmapInfoHeader), Header.end());
}

peerread::Bitmap ReadOutcome::Image() const {
    VortiffBitmapInfoHeader info = Info();
    peerread::Bitmap image;
    image.Width = info.biWidth;
    image.Height = info.biHeight;
    image.BitCount = info.biBitCount;
    image.Bytes = Bits;
    return image;
}

ReadOutcome QueryTiff(const std::string& path, int32_t reduction) {
    return Call(path, ModeQuery, reduction, 0, sizeof(VortiffBitmapInfoHeader), 0, nullptr);
}

ReadOutcome ReadTiff(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                     ProgressCallback progress) {
    ReadOutcome query = QueryTiff(path, reduction);
    int32_t size = bufferSize != QueriedSize ? bufferSize : query.BufferSize;
    uint32_t entries = peerread::ColorTableEntries(query.Status == 0 ? query.BitCount() : 8);
    return Call(path, mode, reduction, size, sizeof(VortiffBitmapInfoHeader) + 4 * entries, BitsBytes(size), progress);
}

ReadOutcome BufferedRead(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                         uint32_t tableEntries, ProgressCallback progress) {
    return Call(path, mode, reduction, bufferSize, sizeof(VortiffBitmapInfoHeader) + 4 * tableEntries,
                BitsBytes(bufferSize), progress);
}

ReadOutcome WholeRead(const std::string& path, int32_t reduction) {
    ReadOutcome query = QueryTiff(path, reduction);
    if (query.Status != 0) return query;
    return BufferedRead(path, ModeTopDown, reduction, query.BufferSize, peerread::ColorTableEntries(query.BitCount()));
}

ReadOutcome WindowRead(const std::string& path, const uint32_t window[4], int32_t bufferSize, uint32_t tableEntries,
                       ProgressCallback progress) {
    Api().SetWindow(window[0], window[1], window[2], window[3]);
    return BufferedRead(path, ModeWindow, 1, bufferSize, tableEntries, progress);
}

ReadOutcome ReadNextBand(int32_t bufferSize, ProgressCallback progress) {
    return Call("", ModeNextBand, 1, bufferSize, sizeof(VortiffBitmapInfoHeader) + 4 * 256, BitsBytes(bufferSize),
                progress);
}

uint32_t CloseReadSide(ProgressCallback progress) {
    return Api().Read(nullptr, ModeQuery, 1, nullptr, nullptr, nullptr, nullptr, progress);
}

BandedRead ReadInBands(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                       const uint32_t* window) {
    if (window != nullptr) Api().SetWindow(window[0], window[1], window[2], window[3]);
    ReadOutcome first = BufferedRead(path, mode, reduction, bufferSize, 256);
    BandedRead out{first.Status, first.Bits};
    for (int band = 0; band < 1000 && out.Status == StatusMoreToCome; band++) {
        ReadOutcome next = ReadNextBand(bufferSize);
        out.Status = next.Status;
        out.Bits.insert(out.Bits.end(), next.Bits.begin(), next.Bits.end());
    }
    return out;
}
