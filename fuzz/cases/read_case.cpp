#include "read_case.h"

#include <cstring>
#include <memory>

#include "case_checks.h"
#include "fuzz_input.h"
#include "platform/faults.h"
#include "read/strip_workers.h"
#include "progress_probe.h"
#include "scratch_file.h"
#include "vortiff.h"

namespace {

// Bits buffers larger than this are cut down to it: the case tests
// behaviour, not how much memory a host can give.
constexpr int32_t LargestBits = 1 << 20;
// An open band read is ended by a close request after this many bands, so
// that one-row bands of a tall image cannot make a case slow.
constexpr int BandCallLimit = 48;

struct Shape {
    bool Known = false;
    uint32_t BitCount = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Required = 0;
};

ReadOptions DecodeOptions(const std::vector<uint8_t>& b) {
    ReadOptions o;
    o.Mode = b[0];
    o.Reduction = b[1];
    o.BufferChoice = b[2];
    o.BufferValue = static_cast<uint16_t>(b[3] | b[4] << 8);
    for (int i = 0; i < 4; i++) o.Window[i] = static_cast<uint16_t>(b[5 + 2 * i] | b[6 + 2 * i] << 8);
    o.StopAt = static_cast<uint16_t>(b[13] | b[14] << 8);
    o.BandPlan = b[15];
    o.FaultOp = b[16];
    o.FaultKind = b[17];
    o.FaultNth = static_cast<uint16_t>(b[18] | b[19] << 8);
    o.Workers = b[20];
    return o;
}

// Modes 0 to 4, mode 3 with nothing open, a mode above 4, and garbage in
// the bits above the low byte, which the reader must ignore.
uint32_t ModeFromOption(uint8_t v) {
    static const uint32_t modes[8] = {ModeQuery, ModeTopDown, ModeBottomUp, ModeWindow,
                                      ModeNextBand, 9, ModeTopDown, ModeBottomUp};
    return modes[v % 8] | static_cast<uint32_t>(v >> 4) << 8;
}

int32_t ReductionFromOption(uint8_t v) {
    static const int32_t edges[8] = {2, 3, 5, 1000, 0, -7, 1001, 17};
    return v < 160 ? 1 : edges[v % 8];
}

Shape QueryShape(const std::string& path, int32_t reduction) {
    Shape s;
    int32_t size = 0;
    TIFFExtraInfo extra{};
    std::unique_ptr<uint8_t[]> header(new uint8_t[40]);
    if (ReadTIFF(path.c_str(), ModeQuery, reduction, &size, &extra, header.get(), nullptr, nullptr) != 0) return s;
    VortiffBitmapInfoHeader h;
    std::memcpy(&h, header.get(), sizeof h);
    s.Known = true;
    s.BitCount = h.biBitCount;
    s.Width = h.biWidth;
    s.Height = h.biHeight;
    s.Required = size;
    return s;
}

// Bytes a window read of the whole-image shape needs, the window clipped as
// the reader clips it; 0 when the window lies outside the image.
int32_t WindowBytes(const Shape& s, const uint16_t w[4]) {
    uint32_t first[2] = {w[0], w[1]}, last[2] = {w[2], w[3]};
    for (int i = 0; i < 2; i++) {
        if (last[i] < first[i]) first[i] = last[i];
    }
    uint32_t width = static_cast<uint32_t>(s.Width), height = static_cast<uint32_t>(s.Height);
    if (first[0] >= width || first[1] >= height) return 0;
    if (last[0] >= width) last[0] = width - 1;
    if (last[1] >= height) last[1] = height - 1;
    uint64_t bytes = BitmapRowStride(s.BitCount, last[0] - first[0] + 1) * (last[1] - first[1] + 1);
    return bytes > static_cast<uint64_t>(LargestBits) ? LargestBits : static_cast<int32_t>(bytes);
}

int32_t BufferFor(uint8_t choice, int32_t need, int32_t stride, uint16_t value) {
    int64_t size = need;
    switch (choice % 8) {
        case 0: break;
        case 1: size = need - 1ll; break;
        case 2: size = stride; break;
        case 3: size = 0; break;
        case 4: size = -1ll - value; break;
        case 5: size = value; break;
        case 6: size = stride - 1ll; break;
        default: size = static_cast<int64_t>(stride) * (value % 64 + 1) + (choice >> 3) % (stride > 0 ? stride : 1); break;
    }
    return static_cast<int32_t>(size > LargestBits ? LargestBits : size);
}

struct CallBuffers {
    std::unique_ptr<uint8_t[]> Header;
    std::unique_ptr<uint8_t[]> Bits;
    int32_t BufferSize = 0;
};

CallBuffers MakeBuffers(int32_t bufferSize, uint32_t headerBytes) {
    CallBuffers b;
    b.BufferSize = bufferSize;
    b.Header.reset(new uint8_t[headerBytes]);
    b.Bits.reset(new uint8_t[bufferSize > 0 ? bufferSize : 0]);
    return b;
}

class ReadCase {
public:
    ReadCase(const ReadOptions& o, const std::string& path) : o_(o), path_(path) {}

    std::string Run() {
        reduction_ = ReductionFromOption(o_.Reduction);
        SetTIFFWindow(o_.Window[0], o_.Window[1], o_.Window[2], o_.Window[3]);
        shape_ = QueryShape(path_, reduction_);
        if (!(verdict_ = LeftOpen("after the query")).empty()) return verdict_;
        ArmProbe(o_.StopAt);
        ArmCaseFault();
        uint32_t result = FirstCall();
        int bands = 0;
        while (result == StatusMoreToCome && verdict_.empty() && !endedEarly_ && bands++ < BandCallLimit) {
            result = NextBand(bands);
        }
        ClearFaults();
        bool delivering = mode_ == ModeTopDown || mode_ == ModeBottomUp;
        if (result == 0 && delivering && !endedEarly_ && shape_.Known && deliveredRows_ != shape_.Height) {
            Broken("a finished read delivered " + std::to_string(deliveredRows_) + " rows of " +
                   std::to_string(shape_.Height));
        }
        if (!verdict_.empty()) return verdict_;
        if (ReadTIFF(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) return "close request not 0";
        if (!(verdict_ = LeftOpen("after the close request")).empty()) return verdict_;
        int32_t size = 0;
        uint8_t header[40];
        if (ReadTIFF(path_.c_str(), ModeNextBand, 1, &size, nullptr, header, nullptr, nullptr) != StatusWrongSequence) {
            return "a band read outlived its close request";
        }
        return LeftOpen("after a refused band call");
    }

private:
    void ArmCaseFault() {
        if (o_.FaultOp == 0 || (o_.FaultOp > FaultAlloc + 1 && o_.FaultOp != FaultThread + 1)) return;
        ArmFault(static_cast<FaultOp>(o_.FaultOp - 1), 1u + o_.FaultNth % 64,
                 o_.FaultKind % 2 ? FaultRefuse : FaultShort);
    }

    uint32_t HeaderBytes(uint32_t mode) const {
        if (mode == ModeQuery) return 40;
        return 40 + 4 * (shape_.Known ? TableEntries(shape_.BitCount) : 256);
    }

    int32_t Stride() const {
        return shape_.Known ? static_cast<int32_t>(BitmapRowStride(shape_.BitCount, shape_.Width)) : 4;
    }

    uint32_t FirstCall() {
        uint32_t mode = ModeFromOption(o_.Mode);
        mode_ = mode & 0xFF;
        int32_t need = shape_.Known ? shape_.Required : 0;
        if (mode_ == ModeWindow && shape_.Known) need = WindowBytes(shape_, o_.Window);
        CallBuffers b = MakeBuffers(BufferFor(o_.BufferChoice, need, Stride(), o_.BufferValue), HeaderBytes(mode_));
        firstBuffer_ = b.BufferSize;
        uint32_t result = Call(mode, b);
        if (mode_ == ModeQuery && result == 0 && shape_.Known && b.BufferSize != shape_.Required) {
            Broken("a query reported another size than the same query before");
        }
        if (result == StatusMoreToCome && mode_ != ModeTopDown && mode_ != ModeBottomUp) {
            Broken("a mode other than 1 or 2 opened a band read");
        }
        return result;
    }

    uint32_t NextBand(int band) {
        if (((o_.BandPlan >> 2) & 7) == band) {
            endedEarly_ = true;
            if (o_.BandPlan & 0x20) {
                CallBuffers b = MakeBuffers(firstBuffer_, HeaderBytes(ModeTopDown));
                uint32_t result = Call(ModeTopDown, b);
                if (result != StatusWrongSequence) Broken("mode 1 during a band read was not refused with 12");
                return result;
            }
            if (ReadTIFF(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) Broken("close not 0");
            return 0;
        }
        int64_t size = firstBuffer_;
        switch (o_.BandPlan & 3) {
            case 1: size = static_cast<int64_t>(firstBuffer_) - Stride(); break;
            case 2: size = static_cast<int64_t>(lastBandRows_) * Stride(); break;
            case 3: size = Stride() - 1ll; break;
            default: break;
        }
        if (size > LargestBits) size = LargestBits;
        CallBuffers b = MakeBuffers(static_cast<int32_t>(size), HeaderBytes(ModeNextBand));
        return Call(ModeNextBand, b);
    }

    uint32_t Call(uint32_t mode, CallBuffers& b) {
        TIFFExtraInfo extra{};
        bool firedBefore = FaultFired();
        NextProbeCall();
        uint32_t result =
            ReadTIFF(path_.c_str(), mode, reduction_, &b.BufferSize, &extra, b.Header.get(), b.Bits.get(), ProbeProgress);
        // A thread that cannot be started only means fewer workers: nothing to report.
        const bool silent = o_.FaultOp == FaultThread + 1;
        CheckResult(result, !firedBefore && FaultFired() && !silent);
        if (result == 0 || result == StatusMoreToCome) NoteRows(mode & 0xFF, b);
        return result;
    }

    void CheckResult(uint32_t result, bool faultFired) {
        if (!IsReadResult(result)) return Broken("read returned " + std::to_string(result));
        if (Probe.OutOfRange) return Broken("progress fraction outside 0 to 1");
        if (Probe.StoppedStep && result != StatusCancelled) {
            return Broken("progress said stop but the read returned " + std::to_string(result));
        }
        if (faultFired && (result == 0 || result == StatusMoreToCome)) {
            return Broken("a file or memory fault went unreported");
        }
        if (result == 0 && Probe.Last != 1.0f) Broken("a finished read made no final 1.0 progress call");
        if (result == StatusMoreToCome && Probe.Last == 1.0f) Broken("an open band read made the final 1.0 call");
        if (result != StatusMoreToCome && verdict_.empty()) verdict_ = LeftOpen("after read result " + std::to_string(result));
    }

    // Every band holds rows and fits its buffer; the rows of a read that
    // ends with 0 must add up to the image (checked by Run).
    void NoteRows(uint32_t mode, const CallBuffers& b) {
        if (mode == ModeQuery || mode == ModeWindow) return;
        VortiffBitmapInfoHeader h;
        std::memcpy(&h, b.Header.get(), sizeof h);
        if (h.biHeight < 1) return Broken("a band of no rows");
        if (static_cast<int64_t>(h.biHeight) * Stride() > b.BufferSize) return Broken("a band larger than its buffer");
        lastBandRows_ = h.biHeight;
        deliveredRows_ += h.biHeight;
    }

    void Broken(const std::string& why) {
        if (verdict_.empty()) verdict_ = why;
    }

    ReadOptions o_;
    std::string path_;
    std::string verdict_;
    Shape shape_;
    int32_t reduction_ = 1;
    uint32_t mode_ = 0;
    int32_t firstBuffer_ = 0;
    int32_t lastBandRows_ = 0;
    int64_t deliveredRows_ = 0;
    bool endedEarly_ = false;  // a close request or refused call ended the band read
};

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> EncodeReadCase(const ReadOptions& o, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> out = {o.Mode, o.Reduction, o.BufferChoice};
    PutWord(out, o.BufferValue);
    for (uint16_t w : o.Window) PutWord(out, w);
    PutWord(out, o.StopAt);
    out.push_back(o.BandPlan);
    out.push_back(o.FaultOp);
    out.push_back(o.FaultKind);
    PutWord(out, o.FaultNth);
    out.push_back(o.Workers);
    out.resize(ReadOptionBytes, 0);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

std::string RunReadCase(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    ReadOptions options = DecodeOptions(input.Block(ReadOptionBytes));
    std::string path = ScratchPath("read.tif");
    if (!WriteScratch(path, input.Rest())) return "";  // no room for the file: nothing to test
    StripWorkersSwitch = options.Workers == 1 ? 1 : options.Workers == 2 ? -1 : 0;
    std::string verdict = ReadCase(options, path).Run();
    StripWorkersSwitch = 0;
    RemoveScratch(path);
    return verdict;
}
