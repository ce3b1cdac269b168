#include "differential_case.h"

#include <cstring>
#include <memory>
#include <vector>

#include "case_checks.h"
#include "peer_bitmap.h"
#include "scratch_file.h"
#include "vortiff.h"

namespace {

// Bitmaps beyond this are not compared: the case tests decoding, not size.
constexpr uint64_t LargestBitmap = 4u << 20;

struct OwnBitmap {
    VortiffBitmapInfoHeader Header{};
    std::vector<uint8_t> ColorTable;
    std::vector<uint8_t> Bits;
};

// A query, then the whole image into exact buffers; false when either fails.
bool ReadWithLibrary(const std::string& path, OwnBitmap* out) {
    int32_t size = 0;
    TIFFExtraInfo extra{};
    uint8_t query[40];
    if (ReadTIFF(path.c_str(), ModeQuery, 1, &size, &extra, query, nullptr, nullptr) != 0) return false;
    std::memcpy(&out->Header, query, sizeof out->Header);
    if (size <= 0 || static_cast<uint64_t>(size) > LargestBitmap) return false;
    uint32_t entries = TableEntries(out->Header.biBitCount);
    std::unique_ptr<uint8_t[]> header(new uint8_t[40 + 4 * entries]);
    std::unique_ptr<uint8_t[]> bits(new uint8_t[static_cast<size_t>(size)]);
    if (ReadTIFF(path.c_str(), ModeTopDown, 1, &size, &extra, header.get(), bits.get(), nullptr) != 0) return false;
    out->ColorTable.assign(header.get() + 40, header.get() + 40 + 4 * entries);
    out->Bits.assign(bits.get(), bits.get() + size);
    return true;
}

std::string Compare(const OwnBitmap& own, const PeerBitmap& peer) {
    const VortiffBitmapInfoHeader& h = own.Header;
    if (static_cast<uint32_t>(h.biWidth) != peer.Width || static_cast<uint32_t>(h.biHeight) != peer.Height ||
        h.biBitCount != peer.BitCount) {
        return "shape " + std::to_string(h.biWidth) + " x " + std::to_string(h.biHeight) + " x " +
               std::to_string(h.biBitCount) + ", libtiff " + std::to_string(peer.Width) + " x " +
               std::to_string(peer.Height) + " x " + std::to_string(peer.BitCount);
    }
    if (own.ColorTable != peer.ColorTable) return "colour tables differ";
    if (own.Bits.size() != peer.Bits.size()) return "bitmap sizes differ";
    for (size_t i = 0; i < own.Bits.size(); i++) {
        if (own.Bits[i] != peer.Bits[i]) {
            size_t stride = own.Bits.size() / peer.Height;
            return "pixels differ in image row " + std::to_string(peer.Height - 1 - i / stride) + ", byte " +
                   std::to_string(i % stride);
        }
    }
    return "";
}

}  // namespace

std::string RunDifferentialCase(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    std::string path = ScratchPath("differential.tif");
    if (!WriteScratch(path, file)) return "";
    OwnBitmap own;
    PeerBitmap peer;
    std::string verdict;
    if (ReadWithLibrary(path, &own) && ReadWithLibtiff(path, file, LargestBitmap, &peer) == PeerVerdict::Read) {
        verdict = Compare(own, peer);
    }
    if (verdict.empty()) verdict = LeftOpen("after the read");
    RemoveScratch(path);
    return verdict;
}
