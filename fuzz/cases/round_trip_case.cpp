#include "round_trip_case.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "case_checks.h"
#include "fuzz_input.h"
#include "pixel_grid.h"
#include "scratch_file.h"
#include "vortiff.h"

namespace {

constexpr uint8_t Unwritten = 0xA5;

RoundTripOptions DecodeOptions(const std::vector<uint8_t>& b) {
    RoundTripOptions o;
    o.Depth = b[0];
    o.Width = static_cast<uint16_t>(b[1] | b[2] << 8);
    o.Height = b[3];
    o.Flags = b[4];
    o.Cuts = b[5];
    o.ReadStyle = b[6];
    o.Band = b[7];
    o.Spare = b[8];
    for (int i = 0; i < 4; i++) o.Window[i] = b[9 + i];
    o.XPels = static_cast<uint16_t>(b[13] | b[14] << 8);
    o.YPels = b[15];
    o.Seed = b[16];
    return o;
}

enum ReadStyle { WholeTopDown, WholeBottomUp, TopDownBands, BottomUpBands, WindowRead, ReducedRead };

PixelGrid MakeGrid(const RoundTripOptions& o, const std::vector<uint8_t>& fill) {
    static const uint32_t depths[5] = {1, 4, 8, 24, 32};
    PixelGrid g;
    g.BitCount = depths[o.Depth % 5];
    g.Width = 1 + o.Width % 300;
    if (o.Flags & 1) g.Width = 8192 * 8 / g.BitCount + 1 + o.Width % 32;
    g.Height = 1 + o.Height % 60;
    if (o.Flags & 1) g.Height = 1 + o.Height % 6;
    uint32_t mask = g.BitCount >= 32 ? 0xFFFFFFFFu : (1u << g.BitCount) - 1;
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < g.Width * g.Height; i++) {
        uint8_t f = fill.empty() ? 0 : fill[i % fill.size()];
        h = (h ^ f ^ (i >> 8)) * 16777619u;
        g.Values.push_back((i < fill.size() ? f * 0x01010101u : h) & mask);
    }
    return g;
}

std::vector<uint8_t> ColourTable(const PixelGrid& g, const std::vector<uint8_t>& fill, bool asRead) {
    std::vector<uint8_t> table(4 * TableEntries(g.BitCount));
    for (size_t i = 0; i < table.size(); i++) {
        uint8_t v = fill.empty() ? static_cast<uint8_t>(i * 37) : static_cast<uint8_t>(fill[(i * 7) % fill.size()] ^ i);
        table[i] = i % 4 == 3 && asRead ? 0 : v;
    }
    return table;
}

class RoundTrip {
public:
    RoundTrip(const RoundTripOptions& o, const std::vector<uint8_t>& fill, const std::string& path)
        : o_(o), grid_(MakeGrid(o, fill)), table_(ColourTable(grid_, fill, false)),
          tableRead_(ColourTable(grid_, fill, true)), path_(path) {}

    std::string Run() {
        if (!StoreParts()) return verdict_;
        SetTIFFWindow(0, 0, 0, 0);
        switch (o_.ReadStyle % 6) {
            case WholeTopDown: ReadWhole(ModeTopDown, 1); break;
            case WholeBottomUp: ReadWhole(ModeBottomUp, 1); break;
            case TopDownBands: ReadBands(false); break;
            case BottomUpBands: ReadBands(true); break;
            case WindowRead: ReadWindowed(); break;
            default: ReadWhole(o_.Band % 2 ? ModeBottomUp : ModeTopDown, 2 + o_.Band % 16); break;
        }
        ReadTIFF(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        RemoveScratch(path_);
        return verdict_.empty() ? LeftOpen("after the round trip") : verdict_;
    }

private:
    int32_t XPels() const { return o_.XPels; }
    int32_t YPels() const { return o_.YPels * 100; }
    // Bit 6 hands the resolutions over negated (less one, so never 0): they
    // mean nothing and read back as 0.
    bool NegativeResolutions() const { return (o_.Flags & 0x40) != 0; }
    int32_t StoredXPels() const { return NegativeResolutions() ? -XPels() - 1 : XPels(); }
    int32_t StoredYPels() const { return NegativeResolutions() ? -YPels() - 1 : YPels(); }
    int32_t ReadXPels() const { return NegativeResolutions() ? 0 : XPels(); }
    int32_t ReadYPels() const { return NegativeResolutions() ? 0 : YPels(); }
    // Bits 4-5: a 40-, 108- or 124-byte header, the colour table right after it.
    uint32_t HeaderBytes() const {
        static const uint32_t sizes[4] = {40, 108, 124, 40};
        return sizes[(o_.Flags >> 4) & 3];
    }

    bool StoreParts() {
        uint32_t parts = 1 + (o_.Flags >> 2) % 4;
        if (parts > grid_.Height) parts = grid_.Height;
        uint32_t first = 0;
        for (uint32_t p = 0; p < parts; p++) {
            uint32_t left = grid_.Height - first;
            uint32_t rows = p + 1 == parts ? left : 1 + (o_.Cuts * (p + 1)) % (left - (parts - 1 - p));
            uint32_t mode = ((o_.Flags & 2) ? 1 : 0) + (p + 1 == parts ? 0 : 100);
            uint32_t result = StorePart(first, rows, mode);
            if (result != (p + 1 == parts ? 0u : uint32_t{StatusMoreToCome})) {
                Broken("a valid bitmap was stored with status " + std::to_string(result));
                StoreTIFF(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, nullptr);
                return false;
            }
            first += rows;
        }
        return true;
    }

    uint32_t StorePart(uint32_t first, uint32_t rows, uint32_t mode) {
        std::vector<uint8_t> header(HeaderBytes() + table_.size(), 0xEE);
        VortiffBitmapInfoHeader h{HeaderBytes(), static_cast<int32_t>(grid_.Width), static_cast<int32_t>(rows), 1,
                                  static_cast<uint16_t>(grid_.BitCount), 0, 0, StoredXPels(), StoredYPels(), 0, 0};
        std::memcpy(header.data(), &h, sizeof h);
        if (!table_.empty()) std::memcpy(header.data() + HeaderBytes(), table_.data(), table_.size());
        std::vector<uint8_t> bits = BitmapOfRows(grid_, first, rows, static_cast<uint8_t>(0x5A ^ o_.Seed));
        std::unique_ptr<uint8_t[]> exactHeader(new uint8_t[header.size()]);
        std::unique_ptr<uint8_t[]> exactBits(new uint8_t[bits.size()]);
        std::memcpy(exactHeader.get(), header.data(), header.size());
        std::memcpy(exactBits.get(), bits.data(), bits.size());
        return StoreTIFF(path_.c_str(), mode, TIFFExtraInfo{}, exactHeader.get(), exactBits.get(), nullptr);
    }

    // One ReadTIFF call with exact buffers; checks the header, colour table
    // and every byte of Bits against the expected grid.
    uint32_t Read(uint32_t mode, int32_t reduction, int32_t bufferSize, const PixelGrid& want, const char* what) {
        uint32_t tableBytes = static_cast<uint32_t>(tableRead_.size());
        std::unique_ptr<uint8_t[]> header(new uint8_t[40 + tableBytes]);
        std::unique_ptr<uint8_t[]> bits(new uint8_t[bufferSize]);
        std::memset(bits.get(), Unwritten, static_cast<size_t>(bufferSize));
        TIFFExtraInfo extra{};
        int32_t size = bufferSize;
        uint32_t result = ReadTIFF(path_.c_str(), mode, reduction, &size, &extra, header.get(), bits.get(), nullptr);
        if (result != 0 && result != StatusMoreToCome) {
            Broken(std::string(what) + ": status " + std::to_string(result));
            return result;
        }
        VortiffBitmapInfoHeader h;
        std::memcpy(&h, header.get(), sizeof h);
        if (h.biWidth != static_cast<int32_t>(want.Width) || h.biHeight != static_cast<int32_t>(want.Height) ||
            h.biBitCount != grid_.BitCount || h.biXPelsPerMeter != ReadXPels() || h.biYPelsPerMeter != ReadYPels()) {
            Broken(std::string(what) + ": header differs");
        } else if (tableBytes > 0 && std::memcmp(header.get() + 40, tableRead_.data(), tableBytes) != 0) {
            Broken(std::string(what) + ": colour table differs");
        } else {
            std::vector<uint8_t> expected = BitmapOfRows(want, 0, want.Height, 0);
            size_t used = expected.size();
            if (used > static_cast<size_t>(bufferSize) || std::memcmp(bits.get(), expected.data(), used) != 0) {
                Broken(std::string(what) + ": pixels differ");
            }
            for (size_t i = used; i < static_cast<size_t>(bufferSize) && verdict_.empty(); i++) {
                if (bits[i] != Unwritten) Broken(std::string(what) + ": wrote past the rows it delivered");
            }
        }
        return result;
    }

    int32_t Stride(uint32_t width) const { return static_cast<int32_t>(BitmapRowStride(grid_.BitCount, width)); }

    void ReadWhole(uint32_t mode, int32_t reduction) {
        uint32_t last[2] = {grid_.Width - 1, grid_.Height - 1};
        PixelGrid want = CutGrid(grid_, 0, last[0], 0, last[1], static_cast<uint32_t>(reduction));
        Read(mode, reduction, Stride(want.Width) * static_cast<int32_t>(want.Height), want, "whole read");
    }

    // The rows of each band as the band rules give them: from the top,
    // BandRows a band; from the bottom, bands of whole strips where a strip
    // is shorter than a band, the remainder first.
    void ReadBands(bool bottomUp) {
        int32_t height = static_cast<int32_t>(grid_.Height);
        int32_t bandRows = 1 + o_.Band % 16;
        if (bandRows >= height) bandRows = height > 1 ? height - 1 : 1;
        int32_t stride = Stride(grid_.Width);
        int32_t buffer = bandRows * stride + o_.Spare % stride;
        if (buffer >= stride * height) return ReadWhole(bottomUp ? ModeBottomUp : ModeTopDown, 1);
        int32_t rowBytes = static_cast<int32_t>((grid_.BitCount * grid_.Width + 7) / 8);
        int32_t rowsPerStrip = rowBytes > 8192 ? 1 : 8192 / rowBytes;
        int32_t band = bandRows;
        if (bottomUp && rowsPerStrip < band) band -= band % rowsPerStrip;
        int32_t rest = height % band == 0 ? band : height % band;
        int32_t start = bottomUp ? height - rest : 0;
        int32_t rows = bottomUp ? rest : band;
        uint32_t mode = bottomUp ? ModeBottomUp : ModeTopDown;
        for (int calls = 0; calls <= height && verdict_.empty(); calls++) {
            PixelGrid want = CutGrid(grid_, 0, grid_.Width - 1, static_cast<uint32_t>(start),
                                     static_cast<uint32_t>(start + rows - 1), 1);
            uint32_t result = Read(mode, 1, buffer, want, bottomUp ? "bottom-up band" : "top-down band");
            bool last = bottomUp ? start == 0 : start + rows == height;
            if (verdict_.empty() && result != (last ? 0u : uint32_t{StatusMoreToCome})) Broken("band read ended out of turn");
            if (last) return;
            mode = ModeNextBand;
            start = bottomUp ? start - band : start + rows;
            rows = bottomUp ? band : (height - start < band ? height - start : band);
        }
    }

    void ReadWindowed() {
        uint32_t w = grid_.Width, h = grid_.Height;
        // Window coordinates are 16 bits wide: wider images are read whole.
        if (w > 0xFFFF) return ReadWhole(ModeTopDown, 1);
        uint32_t fc = o_.Window[0] * (w - 1) / 255, fr = o_.Window[1] * (h - 1) / 255;
        // Ends may run past the image: the reader clips them.
        uint32_t lc = fc + o_.Window[2] * w / 255, lr = fr + o_.Window[3] * h / 255;
        if (lc > 0xFFFF) lc = 0xFFFF;
        SetTIFFWindow(fc, fr, lc, lr);
        uint32_t clc = lc < w ? lc : w - 1, clr = lr < h ? lr : h - 1;
        PixelGrid want = CutGrid(grid_, fc, clc, fr, clr, 1);
        Read(ModeWindow, 1, Stride(want.Width) * static_cast<int32_t>(want.Height), want, "window");
    }

    void Broken(const std::string& why) {
        if (verdict_.empty()) verdict_ = why;
    }

    RoundTripOptions o_;
    PixelGrid grid_;
    std::vector<uint8_t> table_;
    std::vector<uint8_t> tableRead_;
    std::string path_;
    std::string verdict_;
};

}  // namespace

std::vector<uint8_t> EncodeRoundTripCase(const RoundTripOptions& o, const std::vector<uint8_t>& fill) {
    const uint8_t options[RoundTripOptionBytes] = {o.Depth, static_cast<uint8_t>(o.Width),
                                                   static_cast<uint8_t>(o.Width >> 8), o.Height, o.Flags, o.Cuts,
                                                   o.ReadStyle, o.Band, o.Spare, o.Window[0], o.Window[1],
                                                   o.Window[2], o.Window[3], static_cast<uint8_t>(o.XPels),
                                                   static_cast<uint8_t>(o.XPels >> 8), o.YPels, o.Seed};
    std::vector<uint8_t> out(RoundTripOptionBytes + fill.size());
    std::copy(options, options + RoundTripOptionBytes, out.begin());
    std::copy(fill.begin(), fill.end(), out.begin() + RoundTripOptionBytes);
    return out;
}

std::string RunRoundTripCase(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    RoundTripOptions options = DecodeOptions(input.Block(RoundTripOptionBytes));
    std::string path = ScratchPath("round-trip.tif");
    std::string verdict = RoundTrip(options, input.Rest(), path).Run();
    RemoveScratch(path);
    return verdict;
}
