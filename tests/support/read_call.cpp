#include "read_call.h"

#include <cstring>

#include "api_binding.h"

namespace {

int32_t HeaderField32(const std::vector<uint8_t>& h, size_t at) {
    if (h.size() < at + 4) return 0;
    int32_t v;
    std::memcpy(&v, h.data() + at, 4);
    return v;
}

}  // namespace

int32_t ReadOutcome::Width() const { return HeaderField32(Header, 4); }
int32_t ReadOutcome::Height() const { return HeaderField32(Header, 8); }
uint16_t ReadOutcome::BitCount() const { return static_cast<uint16_t>(HeaderField32(Header, 12) >> 16); }
int32_t ReadOutcome::XPelsPerMeter() const { return HeaderField32(Header, 24); }
int32_t ReadOutcome::YPelsPerMeter() const { return HeaderField32(Header, 28); }

uint32_t PaletteEntries(uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

ReadOutcome QueryTiff(const std::string& path, int32_t reduction) {
    ReadOutcome out;
    out.Header.assign(40, 0xEE);
    out.Status = Api().Read(path.c_str(), ModeQuery, reduction, &out.BufferSize, &out.Extra, out.Header.data(),
                            nullptr, nullptr);
    return out;
}

ReadOutcome ReadTiff(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                     ProgressCallback progress) {
    ReadOutcome query = QueryTiff(path, reduction);
    ReadOutcome out;
    out.BufferSize = bufferSize != QueriedSize ? bufferSize : query.BufferSize;
    out.Bits.assign(static_cast<size_t>(out.BufferSize > 0 ? out.BufferSize : 0), 0xEE);
    out.Header.assign(40 + 4 * PaletteEntries(query.Status == 0 ? query.BitCount() : 8), 0xEE);
    out.Status = Api().Read(path.c_str(), mode, reduction, &out.BufferSize, &out.Extra, out.Header.data(),
                            out.Bits.empty() ? nullptr : out.Bits.data(), progress);
    return out;
}

ReadOutcome ReadNextBand(int32_t bufferSize, ProgressCallback progress) {
    ReadOutcome out;
    out.Bits.assign(static_cast<size_t>(bufferSize > 0 ? bufferSize : 0), 0xEE);
    out.Header.assign(40 + 4 * 256, 0xEE);
    out.BufferSize = bufferSize;
    out.Status = Api().Read("", ModeNextBand, 1, &out.BufferSize, &out.Extra, out.Header.data(),
                            out.Bits.empty() ? nullptr : out.Bits.data(), progress);
    return out;
}

uint32_t CloseReadSide() {
    int32_t size = 0;
    TIFFExtraInfo extra{};
    return Api().Read("", ModeTopDown, 1, &size, &extra, nullptr, nullptr, nullptr);
}
