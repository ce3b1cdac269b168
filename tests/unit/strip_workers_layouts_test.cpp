// Strips of the layouts whose stored bytes are not the delivered pixels
// (16-bit samples, extra samples, 2-bit values, separate planes) and of
// FillOrder 2 files, decoded by worker threads, must give exactly the
// serial read: status, header, bits and progress for every call, whatever
// a strip (of any plane) holds, wherever the host stops, whichever thread
// cannot start; and the workers must really run for them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lzw_stream_builder.h"
#include "platform/faults.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "worker_reads.h"
#include "zlib_streams.h"

namespace {

struct LayoutKind {
    const char* Name;
    uint32_t Samples, Bits;
    uint8_t Photometric;
    uint32_t Planar;       // PlanarConfiguration
    uint32_t Extra;        // ExtraSamples' value for the samples past the colours; 0: no field
    uint32_t FillOrder;
    uint32_t Predictor;
    uint16_t Compression;
    uint32_t Width, Length, RowsPerStrip;
    ByteOrder Order;
};

const LayoutKind Kinds[] = {
    {"16-bit RGB LZW, differenced", 3, 16, PhotometricRgb, 1, 0, 1, 2, CompressionLzw, 23, 31, 2, ByteOrder::Little},
    {"16-bit grey Deflate", 1, 16, PhotometricBlackIsZero, 1, 0, 1, 1, CompressionDeflate, 41, 29, 3, ByteOrder::Big},
    {"RGB and alpha LZW", 4, 8, PhotometricRgb, 1, 2, 1, 1, CompressionLzw, 37, 27, 4, ByteOrder::Little},
    {"16-bit RGBA Deflate, differenced", 4, 16, PhotometricRgb, 1, 1, 1, 2, CompressionDeflate, 19, 22, 3, ByteOrder::Big},
    {"2-bit grey LZW", 1, 2, PhotometricWhiteIsZero, 1, 0, 1, 1, CompressionLzw, 53, 33, 5, ByteOrder::Little},
    {"RGB separate planes LZW", 3, 8, PhotometricRgb, 2, 0, 1, 1, CompressionLzw, 45, 31, 3, ByteOrder::Little},
    {"16-bit RGB separate planes LZW, differenced", 3, 16, PhotometricRgb, 2, 0, 1, 2, CompressionLzw, 29, 26, 2,
     ByteOrder::Big},
    {"RGBA separate planes Deflate", 4, 8, PhotometricRgb, 2, 2, 1, 1, CompressionDeflate, 33, 30, 4,
     ByteOrder::Little},
    {"CMYK separate planes Adobe Deflate", 4, 8, PhotometricSeparated, 2, 0, 1, 1, CompressionAdobeDeflate, 21, 25, 5,
     ByteOrder::Big},
    {"grey and alpha separate planes LZW", 2, 8, PhotometricBlackIsZero, 2, 2, 1, 1, CompressionLzw, 40, 20, 3,
     ByteOrder::Little},
    {"RGB separate planes LZW, one strip a plane", 3, 8, PhotometricRgb, 2, 0, 1, 1, CompressionLzw, 30, 21, 21,
     ByteOrder::Little},
    {"RGB FillOrder 2 LZW", 3, 8, PhotometricRgb, 1, 0, 2, 1, CompressionLzw, 43, 28, 3, ByteOrder::Little},
    {"8-bit grey FillOrder 2 Deflate", 1, 8, PhotometricBlackIsZero, 1, 0, 2, 1, CompressionDeflate, 64, 30, 4,
     ByteOrder::Big},
    {"16-bit RGB separate planes FillOrder 2 LZW", 3, 16, PhotometricRgb, 2, 0, 2, 2, CompressionLzw, 22, 24, 3,
     ByteOrder::Little},
};

// Bytes as a FillOrder 2 file stores them: each byte's bits reversed.
std::vector<uint8_t> BitReversed(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
        b = r;
    }
    return bytes;
}

uint32_t Colours(const LayoutKind& k) {
    if (k.Photometric == PhotometricRgb) return 3;
    return k.Photometric == PhotometricSeparated ? 4 : 1;
}

uint32_t PlanesOf(const LayoutKind& k) { return k.Planar == 2 ? k.Samples : 1; }

uint32_t StripsPerPlane(const LayoutKind& k) { return (k.Length + k.RowsPerStrip - 1) / k.RowsPerStrip; }

// One plane's stored row (all samples where they lie side by side).
size_t StoredRowBytes(const LayoutKind& k) {
    const uint32_t samples = k.Planar == 2 ? 1 : k.Samples;
    return (static_cast<size_t>(samples) * k.Bits * k.Width + 7) / 8;
}

std::vector<uint8_t> Compressed(const LayoutKind& k, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out =
        k.Compression == CompressionLzw ? LzwEncode(raw) : ZlibCompress(raw, {6, Z_DEFAULT_STRATEGY, 15, 0});
    return k.FillOrder == 2 ? BitReversed(out) : out;
}

// Every strip of every plane, plane by plane as the tables list them,
// compressed, from bytes of a running pattern with some noise.
std::vector<std::vector<uint8_t>> StripsOf(const LayoutKind& k) {
    std::vector<std::vector<uint8_t>> strips;
    uint32_t seed = k.Width * 131 + k.Length;
    for (uint32_t p = 0; p < PlanesOf(k); p++) {
        for (uint32_t s = 0; s < StripsPerPlane(k); s++) {
            const uint32_t rows = std::min(k.RowsPerStrip, k.Length - s * k.RowsPerStrip);
            std::vector<uint8_t> raw(rows * StoredRowBytes(k));
            for (size_t i = 0; i < raw.size(); i++) {
                seed = seed * 1103515245u + 12345u;
                raw[i] = static_cast<uint8_t>((i % 7 == 0 ? seed >> 16 : i / 3) + p * 40);
            }
            strips.push_back(Compressed(k, raw));
        }
    }
    return strips;
}

enum class Damage { None, Garbage, Halved, Missing };

std::string FileOf(const LayoutKind& k, std::vector<std::vector<uint8_t>> strips, size_t damaged = 0,
                   Damage damage = Damage::None) {
    if (damage == Damage::Garbage) {
        for (size_t i = 0; i < strips[damaged].size(); i++) strips[damaged][i] = static_cast<uint8_t>(0xFF - i * 37);
    }
    if (damage == Damage::Halved) strips[damaged].resize(strips[damaged].size() / 2);
    TiffBuilder b(k.Order);
    std::vector<uint32_t> offsets, counts;
    for (const auto& s : strips) {
        offsets.push_back(b.AddData(s));
        counts.push_back(static_cast<uint32_t>(s.size()));
    }
    if (damage == Damage::Missing) offsets[damaged] = 1u << 30;
    b.Tag(TagImageWidth, TypeLong, {k.Width}).Tag(TagImageLength, TypeLong, {k.Length});
    b.Tag(TagBitsPerSample, TypeShort, std::vector<uint32_t>(k.Samples, k.Bits));
    b.Tag(TagCompression, TypeShort, {k.Compression}).Tag(TagPhotometric, TypeShort, {k.Photometric});
    if (k.FillOrder == 2) b.Tag(TagFillOrder, TypeShort, {2});
    b.Tag(TagStripOffsets, TypeLong, offsets).Tag(TagSamplesPerPixel, TypeShort, {k.Samples});
    b.Tag(TagRowsPerStrip, TypeLong, {k.RowsPerStrip}).Tag(TagStripByteCounts, TypeLong, counts);
    b.Tag(TagPlanarConfiguration, TypeShort, {k.Planar});
    if (k.Predictor != 1) b.Tag(TagPredictor, TypeShort, {k.Predictor});
    if (k.Extra != 0) b.Tag(TagExtraSamples, TypeShort, std::vector<uint32_t>(k.Samples - Colours(k), k.Extra));
    return b.Write(TempPath("layout-workers.tif"));
}

TEST(StripWorkerLayouts, EveryModeReadsAsSerially) {
    for (const LayoutKind& k : Kinds) {
        const std::string path = FileOf(k, StripsOf(k));
        ExpectWorkersAgree(k.Name, path);
        const Transcript whole = ReadAs(path, Scripts[0], 1);
        EXPECT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << k.Name;
        // Several strips (or planes) read whole: the workers ran.
        EXPECT_GT(whole.MostThreads, 0) << k.Name << ": no worker ran";
    }
}

// Damage in each strip of each plane: the first failing row in delivery
// order decides, with workers ahead of the caller (2) and with a worker
// holding jobs it has not begun (3) too.
TEST(StripWorkerLayouts, DamageAtEveryStripOfEveryPlaneFailsAsSerially) {
    const LayoutKind kinds[] = {Kinds[0], Kinds[2], Kinds[5], Kinds[6], Kinds[8], Kinds[13]};
    const ReadScript scripts[] = {Scripts[0], Scripts[3], Scripts[6], Scripts[8]};
    const struct {
        Damage Kind;
        const char* Name;
    } damages[] = {{Damage::Garbage, "garbage"}, {Damage::Halved, "half its bytes"}, {Damage::Missing, "past the file"}};
    for (const LayoutKind& k : kinds) {
        const auto strips = StripsOf(k);
        for (size_t c = 0; c < strips.size(); c++) {
            for (const auto& d : damages) {
                const std::string path = FileOf(k, strips, c, d.Kind);
                for (const ReadScript& s : scripts) {
                    const std::string what =
                        std::string(k.Name) + ", strip " + std::to_string(c) + " " + d.Name + ", " + s.Name;
                    const Transcript serial = ReadAs(path, s, -1);
                    ExpectSameReads(what, serial, ReadAs(path, s, 1));
                    ExpectSameReads(what + ", workers ahead", serial, ReadAs(path, s, 2));
                    ExpectSameReads(what + ", a worker held", serial, ReadAs(path, s, 3));
                }
            }
        }
    }
}

TEST(StripWorkerLayouts, StopAtEveryRowAsSerially) {
    for (const LayoutKind& k : {Kinds[0], Kinds[5], Kinds[11]}) {
        const std::string path = FileOf(k, StripsOf(k));
        for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[6], Scripts[8]}) {
            for (uint32_t stop = 1; stop <= k.Length + 1; stop++) {
                const std::string what = std::string(k.Name) + ", " + s.Name + ", stopped at call " + std::to_string(stop);
                const Transcript serial = ReadAs(path, s, -1, stop);
                ExpectSameReads(what, serial, ReadAs(path, s, 1, stop));
                ExpectSameReads(what + ", workers ahead", serial, ReadAs(path, s, 2, stop));
                ExpectSameReads(what + ", a worker held", serial, ReadAs(path, s, 3, stop));
            }
        }
    }
}

// A plane table that ends early: the planes after it have fewer strips,
// and their missing rows end the read as they do serially.
TEST(StripWorkerLayouts, APlaneTableThatEndsEarlyFailsAsSerially) {
    const LayoutKind& k = Kinds[5];
    auto strips = StripsOf(k);
    for (size_t cut = 1; cut <= StripsPerPlane(k) + 1; cut++) {
        std::vector<std::vector<uint8_t>> fewer(strips.begin(), strips.end() - static_cast<std::ptrdiff_t>(cut));
        const std::string path = FileOf(k, fewer);
        for (const ReadScript& s : {Scripts[0], Scripts[3], Scripts[7]}) {
            ExpectSameReads(std::to_string(cut) + " strips cut, " + s.Name, ReadAs(path, s, -1), ReadAs(path, s, 1));
        }
    }
}

TEST(StripWorkerLayouts, AThreadThatCannotStartLeavesFewerWorkers) {
    for (const LayoutKind& k : {Kinds[0], Kinds[6]}) {
        const std::string path = FileOf(k, StripsOf(k));
        for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[7]}) {
            const Transcript serial = ReadAs(path, s, -1);
            for (uint32_t nth = 1; nth <= 3; nth++) {
                ArmFault(FaultThread, nth, FaultRefuse);
                const Transcript workers = ReadAs(path, s, 1);
                ClearFaults();
                ExpectSameReads(std::string(k.Name) + ", " + s.Name + ", thread " + std::to_string(nth) + " not started",
                                serial, workers);
            }
        }
    }
}

}  // namespace
