#include "raster_read.h"

#include <cstring>
#include <memory>

#include "api_binding.h"

namespace peerread {

namespace {

std::unique_ptr<uint8_t[]> MarkedBlock(size_t size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    std::memset(block.get(), UnwrittenByte, size);
    return block;
}

ReadOutcome Call(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize, size_t headerSize,
                 size_t bitsSize) {
    std::unique_ptr<uint8_t[]> header = MarkedBlock(headerSize);
    std::unique_ptr<uint8_t[]> bits = MarkedBlock(bitsSize);
    std::unique_ptr<TIFFExtraInfo> extra(new TIFFExtraInfo);
    std::memset(extra.get(), UnwrittenByte, sizeof(TIFFExtraInfo));
    ReadOutcome out;
    out.BufferSize = bufferSize;
    out.Result = Api().Read(path.c_str(), mode, reduction, &out.BufferSize, extra.get(), header.get(),
                            bitsSize == 0 ? nullptr : bits.get(), nullptr);
    out.Extra = *extra;
    std::memcpy(&out.Header, header.get(), sizeof(out.Header));
    out.ColorTable.assign(header.get() + sizeof(out.Header), header.get() + headerSize);
    out.Image.Width = out.Header.biWidth;
    out.Image.Height = out.Header.biHeight;
    out.Image.BitCount = out.Header.biBitCount;
    out.Image.Bytes.assign(bits.get(), bits.get() + bitsSize);
    return out;
}

}  // namespace

ReadOutcome QueryRead(const std::string& path, int32_t reduction) {
    return Call(path, ModeQuery, reduction, 0, sizeof(VortiffBitmapInfoHeader), 0);
}

ReadOutcome BufferedRead(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                         uint32_t tableEntries) {
    size_t bitsSize = bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0;
    return Call(path, mode, reduction, bufferSize, sizeof(VortiffBitmapInfoHeader) + 4 * tableEntries, bitsSize);
}

ReadOutcome WholeRead(const std::string& path, int32_t reduction) {
    ReadOutcome query = QueryRead(path, reduction);
    if (query.Result != 0) return query;
    return BufferedRead(path, ModeTopDown, reduction, query.BufferSize, ColorTableEntries(query.Header.biBitCount));
}

ReadOutcome WindowRead(const std::string& path, const uint16_t window[4], int32_t bufferSize, uint32_t tableEntries) {
    Api().SetWindow(window[0], window[1], window[2], window[3]);
    return BufferedRead(path, ModeWindow, 1, bufferSize, tableEntries);
}

void CloseRead() {
    int32_t size = 0;
    TIFFExtraInfo extra{};
    Api().Read("", ModeQuery, 1, &size, &extra, nullptr, nullptr, nullptr);
}

}  // namespace peerread
