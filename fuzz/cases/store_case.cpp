#include "store_case.h"

#include <cstring>
#include <memory>

#include "case_checks.h"
#include "fuzz_input.h"
#include "platform/faults.h"
#include "progress_probe.h"
#include "scratch_file.h"
#include "vortiff.h"

namespace {

// Pixel buffers are cut to this many bytes by taking fewer rows: enough for
// a few rows longer than 8,192 bytes, small enough to keep cases fast.
constexpr int64_t LargestBits = 40 << 10;

StoreOptions DecodeOptions(const std::vector<uint8_t>& b) {
    StoreOptions o;
    o.Depth = b[0];
    o.Width = static_cast<uint16_t>(b[1] | b[2] << 8);
    o.Flags = b[3];
    o.Rows = b[4];
    o.Parts = b[5];
    o.Modes = b[6];
    o.Mismatch = b[7];
    o.FaultOp = b[8];
    o.FaultKind = b[9];
    o.FaultNth = static_cast<uint16_t>(b[10] | b[11] << 8);
    o.FaultPart = b[12];
    o.StopAt = static_cast<uint16_t>(b[13] | b[14] << 8);
    std::memcpy(&o.XPels, &b[15], 4);
    std::memcpy(&o.YPels, &b[19], 4);
    o.ClrUsed = b[23];
    return o;
}

uint16_t DepthOf(uint8_t v) {
    static const uint16_t good[5] = {1, 4, 8, 24, 32};
    static const uint16_t bad[6] = {0, 2, 16, 64, 3, 48};
    return v < 250 ? good[v % 5] : bad[v - 250];
}

// One part as the host hands it over.
struct Part {
    uint32_t Mode = 0;
    uint16_t BitCount = 8;
    int32_t Width = 1;
    int32_t Height = 1;
    uint16_t Planes = 1;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPels = 0;
    int32_t YPels = 0;
    bool CloseInstead = false;
};

class StoreCase {
public:
    StoreCase(const StoreOptions& o, std::vector<uint8_t> fill, const std::string& path)
        : o_(o), fill_(std::move(fill)), path_(path) {}

    std::string Run() {
        ArmProbe(o_.StopAt);
        uint32_t parts = 1 + o_.Parts % 4;
        for (uint32_t p = 0; p < parts && verdict_.empty(); p++) {
            if (p == o_.FaultPart % parts) ArmCaseFault();
            Store(MakePart(p, parts));
        }
        ClearFaults();
        if (!verdict_.empty()) return verdict_;
        CloseRequest();
        RemoveScratch(path_);
        return verdict_.empty() ? LeftOpen("after the close request") : verdict_;
    }

private:
    void ArmCaseFault() {
        if (o_.FaultOp == 0 || o_.FaultOp > FaultOpCount) return;
        faultOp_ = static_cast<FaultOp>(o_.FaultOp - 1);
        ArmFault(faultOp_, 1u + o_.FaultNth % 200, o_.FaultKind % 2 ? FaultRefuse : FaultShort);
    }

    Part MakePart(uint32_t p, uint32_t parts) {
        Part part;
        part.BitCount = DepthOf(o_.Depth);
        uint32_t bits = part.BitCount > 0 ? part.BitCount : 8;
        part.Width = 1 + o_.Width % 700;
        if (o_.Flags & 1) part.Width = static_cast<int32_t>(8192 * 8 / bits + 1 + o_.Width % 64);
        part.Height = 1 + (o_.Rows + 5 * p) % 40;
        part.XPels = static_cast<int32_t>(o_.XPels);
        part.YPels = static_cast<int32_t>(o_.YPels);
        uint32_t m = o_.Modes >> (2 * (p % 4)) & 3;
        bool ends = (m & 2) != 0;
        if (p + 1 == parts) ends = !ends;
        part.Mode = (m & 1) + (ends ? 0 : 100);
        if (o_.Flags & 0x80) SpoilHeader(part);
        if ((o_.Mismatch & 3) == p) Mismatch(part);
        int64_t stride = static_cast<int64_t>(BitmapRowStride(part.BitCount, part.Width > 0 ? part.Width : 1));
        if (stride * part.Height > LargestBits) part.Height = static_cast<int32_t>(LargestBits / stride > 0 ? LargestBits / stride : 1);
        return part;
    }

    void SpoilHeader(Part& part) const {
        uint8_t f = o_.Flags;
        if (f & 2) part.Planes = 2;
        if (f & 4) part.Compression = 1;
        if (f & 8) part.SizeImage = static_cast<uint32_t>(BitmapRowStride(part.BitCount, part.Width) * part.Height);
        if (f & 16) part.Height = -part.Height;
        if (f & 32) part.Width = 0;
        if (f & 64) part.Width = -part.Width;
    }

    void Mismatch(Part& part) const {
        switch ((o_.Mismatch >> 2) & 7) {
            case 1: part.Width += 1; break;
            case 2: part.BitCount = part.BitCount == 8 ? 4 : 8; break;
            case 3: part.XPels = static_cast<int32_t>(static_cast<uint32_t>(part.XPels) + 1u); break;
            case 4: part.Mode ^= 1; break;
            case 5: part.Mode = 2 + (o_.Mismatch >> 5); break;
            case 6: part.BitCount = part.BitCount == 24 ? 32 : 24; break;
            case 7: part.CloseInstead = true; break;
            default: break;
        }
    }

    // The fill bytes over and over, each round shifted by one.
    void Fill(uint8_t* out, size_t n, uint8_t salt) const {
        size_t j = 0;
        uint8_t round = salt;
        for (size_t i = 0; i < n; i++) {
            out[i] = fill_.empty() ? static_cast<uint8_t>(i * 31 + salt) : static_cast<uint8_t>(fill_[j] + round);
            if (++j == fill_.size()) j = 0, round++;
        }
    }

    std::unique_ptr<uint8_t[]> MakeHeader(const Part& part) const {
        uint32_t bytes = 40 + 4 * TableEntries(part.BitCount);
        std::unique_ptr<uint8_t[]> header(new uint8_t[bytes]);
        VortiffBitmapInfoHeader h{40, part.Width, part.Height, part.Planes, part.BitCount, part.Compression,
                                  part.SizeImage, part.XPels, part.YPels, o_.ClrUsed, 0};
        std::memcpy(header.get(), &h, sizeof h);
        Fill(header.get() + 40, bytes - 40, 0);
        return header;
    }

    std::unique_ptr<uint8_t[]> MakeBits(const Part& part, size_t* bytes) const {
        int64_t rows = part.Height < 0 ? -static_cast<int64_t>(part.Height) : part.Height;
        int32_t width = part.Width > 0 ? part.Width : 1;
        *bytes = static_cast<size_t>(static_cast<int64_t>(BitmapRowStride(part.BitCount, width)) * rows);
        std::unique_ptr<uint8_t[]> bits(new uint8_t[*bytes]);
        Fill(bits.get(), *bytes, 77);
        return bits;
    }

    void Store(const Part& part) {
        if (!open_) RemoveScratch(path_);
        if (part.CloseInstead) return CloseRequest();
        std::unique_ptr<uint8_t[]> header = MakeHeader(part);
        size_t bitsBytes = 0;
        std::unique_ptr<uint8_t[]> bits = MakeBits(part, &bitsBytes);
        TIFFExtraInfo extra{};
        for (int i = 0; i < 4; i++) extra.DotRange[i] = TIFFDotRange{static_cast<uint16_t>(i), static_cast<uint16_t>(200 + i)};
        bool firedBefore = FaultFired();
        NextProbeCall();
        uint32_t result = StoreTIFF(path_.c_str(), part.Mode, extra, header.get(), bits.get(), ProbeProgress);
        bool fired = !firedBefore && FaultFired();
        if (!open_) imageRows_ = 0;
        // A top-down part (negative height) adds as many rows as a bottom-up one.
        if (result == 0 || result == StatusMoreToCome) imageRows_ += part.Height < 0 ? -part.Height : part.Height;
        CheckResult(result, fired, part);
        open_ = result == StatusMoreToCome;
    }

    // A close request abandons an open image: its new file must go, unless
    // the fault armed was a refused delete, which the request must report.
    void CloseRequest() {
        bool firedBefore = FaultFired();
        uint32_t result = StoreTIFF(nullptr, 0, TIFFExtraInfo{}, nullptr, nullptr, ProbeProgress);
        bool refused = DeleteRefused(firedBefore);
        if (result != (refused ? uint32_t{StatusShortTransfer} : 0u)) Broken("close request returned " + std::to_string(result));
        if (refused) ClearScratchFolder();
        if (ScratchEntries() != (ScratchExists(path_) ? 1u : 0u)) Broken("a close request left a file");
        open_ = false;
    }

    bool DeleteRefused(bool firedBefore) const { return !firedBefore && FaultFired() && faultOp_ == FaultDelete; }

    void CheckResult(uint32_t result, bool fired, const Part& part) {
        if (!IsStoreResult(result)) return Broken("store returned " + std::to_string(result));
        if (Probe.OutOfRange) return Broken("progress fraction outside 0 to 1");
        // A stopped store whose new file cannot be removed says so (2) instead.
        bool leftBehind = fired && faultOp_ == FaultDelete && result == StatusShortTransfer;
        if (Probe.StoppedStep && result != StatusCancelled && !leftBehind) {
            return Broken("progress said stop but the store went on");
        }
        bool stored = result == 0 || result == StatusMoreToCome;
        // A refused start of the write-back is only a hint not taken: the store goes on.
        if (fired && stored && faultOp_ != FaultWriteBack) return Broken("a file or memory fault went unreported");
        if (stored && Probe.Last != 1.0f) return Broken("a stored part made no final 1.0 progress call");
        if (result == StatusMoreToCome) {
            if (OpenFileCount() != 1) return Broken("an open image without its one open file");
            if (ScratchExists(path_)) return Broken("an unfinished image showed at its target");
            // Linux makes the new file with no name where the file system can.
            if (ScratchEntries() > 1) return Broken("an open image with more than its one new file");
            return;
        }
        std::string left = LeftOpen("after store result " + std::to_string(result));
        if (!left.empty()) return Broken(left);
        if (result == 0) return CheckFinished(part);
        if (fired && faultOp_ == FaultDelete) {
            if (result != StatusShortTransfer) return Broken("a file left behind went unreported");
            ClearScratchFolder();
        }
        if (ScratchEntries() != 0) Broken("store result " + std::to_string(result) + " left a file behind");
    }

    // A finished image reads back with its width, every part's rows and its depth.
    void CheckFinished(const Part& part) {
        ClearFaults();  // a fault still armed is the store's, not this read's
        if (ScratchEntries() != 1) return Broken("a finished image left another file beside it");
        int32_t size = 0;
        uint8_t header[40];
        TIFFExtraInfo extra{};
        uint32_t result = ReadTIFF(path_.c_str(), ModeQuery, 1, &size, &extra, header, nullptr, nullptr);
        if (result != 0) return Broken("a stored image reads back with status " + std::to_string(result));
        VortiffBitmapInfoHeader h;
        std::memcpy(&h, header, sizeof h);
        if (h.biWidth != part.Width || h.biHeight != imageRows_ || h.biBitCount != part.BitCount) {
            Broken("a stored image reads back as another shape");
        }
    }

    void Broken(const std::string& why) {
        if (verdict_.empty()) verdict_ = why;
    }

    StoreOptions o_;
    std::vector<uint8_t> fill_;
    std::string path_;
    std::string verdict_;
    bool open_ = false;
    int64_t imageRows_ = 0;
    FaultOp faultOp_ = FaultOpCount;
};

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> EncodeStoreCase(const StoreOptions& o, const std::vector<uint8_t>& fill) {
    std::vector<uint8_t> out = {o.Depth};
    Put(out, o.Width, 2);
    for (uint8_t b : {o.Flags, o.Rows, o.Parts, o.Modes, o.Mismatch, o.FaultOp, o.FaultKind}) out.push_back(b);
    Put(out, o.FaultNth, 2);
    out.push_back(o.FaultPart);
    Put(out, o.StopAt, 2);
    Put(out, o.XPels, 4);
    Put(out, o.YPels, 4);
    out.push_back(o.ClrUsed);
    out.resize(StoreOptionBytes, 0);
    out.insert(out.end(), fill.begin(), fill.end());
    return out;
}

std::string RunStoreCase(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    StoreOptions options = DecodeOptions(input.Block(StoreOptionBytes));
    std::string path = ScratchPath("store.tif");
    std::string verdict = StoreCase(options, input.Rest(), path).Run();
    RemoveScratch(path);
    return verdict;
}
