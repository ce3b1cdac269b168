// Strips decoded by worker threads must give exactly the serial read: the
// same status, header, bits (buffers prefilled, so bytes left alone compare
// too) and progress sequence for every call of a read, whatever the strips
// hold (damaged, short, missing), wherever the host stops it and whichever
// thread cannot be started; and no thread outlives a call.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "path_equivalence.h"
#include "platform/faults.h"
#include "read/strip_workers.h"
#include "temp_dir.h"
#include "worker_reads.h"
#include "vortiff.h"
#include "zlib_streams.h"

namespace {

struct FileKind {
    uint32_t Bits, Width, Length, RowsPerStrip;
    uint16_t Compression;
    ByteOrder Order;
};

const FileKind Kinds[] = {
    {24, 45, 31, 1, CompressionLzw, ByteOrder::Little},   {24, 45, 31, 2, CompressionLzw, ByteOrder::Big},
    {8, 70, 33, 5, CompressionLzw, ByteOrder::Little},    {4, 31, 29, 7, CompressionLzw, ByteOrder::Little},
    {1, 203, 30, 4, CompressionPackBits, ByteOrder::Big}, {32, 17, 26, 3, CompressionPackBits, ByteOrder::Little},
    {8, 64, 40, 40, CompressionLzw, ByteOrder::Little},
    {24, 45, 31, 1, CompressionDeflate, ByteOrder::Little}, {8, 70, 33, 5, CompressionDeflate, ByteOrder::Big},
    {4, 31, 29, 7, CompressionAdobeDeflate, ByteOrder::Little}, {8, 64, 40, 40, CompressionDeflate, ByteOrder::Little},
};

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) { return ZlibCompress(raw, {6, Z_DEFAULT_STRATEGY, 15, 0}); }

std::vector<uint8_t> Encoded(const std::vector<uint8_t>& raw, uint16_t compression) {
    if (compression == CompressionLzw) return LzwEncode(raw);
    if (compression == CompressionPackBits) return PackBitsEncode(raw);
    return Deflated(raw);
}

std::vector<std::vector<uint8_t>> EncodedStrips(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                                uint16_t compression) {
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, rows);
    for (auto& s : strips) s = Encoded(s, compression);
    return strips;
}

TestImage ImageOf(const FileKind& k) { return TestImage{k.Width, k.Length, k.Bits, k.RowsPerStrip, k.Width + k.Bits, k.Order}; }

std::string KindName(const FileKind& k) {
    const char* codec = k.Compression == CompressionLzw        ? "LZW"
                        : k.Compression == CompressionPackBits ? "PackBits"
                                                               : "Deflate";
    return std::to_string(k.Bits) + "-bit " + codec + " " + std::to_string(k.Compression) + ", " +
           std::to_string(k.RowsPerStrip) + " rows a strip";
}

TEST(StripWorkers, EveryModeReadsAsSerially) {
    for (const FileKind& k : Kinds) {
        TestImage image = ImageOf(k);
        auto rows = RandomRows(image);
        std::string path = CompressedTiff(image, k.Compression, EncodedStrips(image, rows, k.Compression))
                               .Write(TempPath("workers.tif"));
        ExpectWorkersAgree(KindName(k), path);
        // Several strips read whole: the workers were there during the call.
        if (k.RowsPerStrip < k.Length) {
            EXPECT_GT(ReadAs(path, Scripts[0], 1).MostThreads, 0) << KindName(k) << ": no worker ran";
        }
    }
}

// A strip's bytes that fail it in one way.
enum class Damage { Garbage, Halved, Missing, Empty, PastTheEnd };

struct DamageCase {
    Damage Kind;
    const char* Name;
};

const DamageCase Damages[] = {{Damage::Garbage, "garbage"},
                              {Damage::Halved, "half its bytes"},
                              {Damage::Missing, "offset past the file"},
                              {Damage::Empty, "no bytes"},
                              {Damage::PastTheEnd, "its bytes cut by the file's end"}};

// The file with strip k damaged; PastTheEnd puts that strip last in the
// file, its count running a KiB past the end, with its second half gone.
std::string DamagedFile(const TestImage& image, uint16_t compression, std::vector<std::vector<uint8_t>> strips,
                        uint32_t k, Damage damage) {
    TiffBuilder b(image.Order);
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagCompression, TypeShort, {compression});
    TagPixelLayout(b, image.PixelBits);
    b.Tag(TagRowsPerStrip, TypeLong, {image.RowsPerStrip});
    if (damage == Damage::Garbage) {
        for (size_t i = 0; i < strips[k].size(); i++) strips[k][i] = static_cast<uint8_t>(0xFF - i * 37);
    }
    if (damage == Damage::Halved || damage == Damage::PastTheEnd) strips[k].resize(strips[k].size() / 2);
    if (damage == Damage::Empty) strips[k].clear();
    std::vector<uint32_t> offsets(strips.size()), counts(strips.size());
    for (uint32_t i = 0; i < strips.size(); i++) {
        if (damage == Damage::PastTheEnd && i == k) continue;
        offsets[i] = b.AddData(strips[i]);
        counts[i] = static_cast<uint32_t>(strips[i].size());
    }
    // Data goes before the directory: a strip meant to run past the end is
    // given the directory's bytes and far more, which the file does not hold.
    if (damage == Damage::PastTheEnd) {
        offsets[k] = b.AddData(strips[k]);
        counts[k] = static_cast<uint32_t>(strips[k].size()) * 2 + (1u << 20);
    }
    if (damage == Damage::Missing) offsets[k] = 1u << 30;
    b.Tag(TagStripOffsets, TypeLong, offsets).Tag(TagStripByteCounts, TypeLong, counts);
    return b.Write(TempPath("damaged.tif"));
}

// Workers that run ahead (the test seam's 2) have decoded, and for whole
// rows placed in the host's buffer, every strip after the damaged one
// before the calling thread reaches it: those rows must come back as the
// host had them. With a worker held (3), the caller takes the jobs that
// worker reserved but did not begin, and the worker must leave them alone. The 1-bit kind has pad bits in each row's last byte and
// bitmap padding, the 24-bit ones a red-blue swap.
TEST(StripWorkers, DamageAtEveryStripFailsAsSerially) {
    const FileKind kinds[] = {{24, 37, 24, 2, CompressionLzw, ByteOrder::Little},
                              {8, 50, 21, 3, CompressionPackBits, ByteOrder::Little},
                              {24, 41, 22, 3, CompressionDeflate, ByteOrder::Big},
                              {1, 203, 27, 4, CompressionLzw, ByteOrder::Big}};
    const ReadScript scripts[] = {Scripts[0], Scripts[3], Scripts[6], Scripts[8], Scripts[9]};
    for (const FileKind& kind : kinds) {
        TestImage image = ImageOf(kind);
        auto strips = EncodedStrips(image, RandomRows(image), kind.Compression);
        for (uint32_t k = 0; k < strips.size(); k++) {
            for (const DamageCase& d : Damages) {
                std::string path = DamagedFile(image, kind.Compression, strips, k, d.Kind);
                for (const ReadScript& s : scripts) {
                    const std::string what = KindName(kind) + ", strip " + std::to_string(k) + " " + d.Name + ", " + s.Name;
                    const Transcript serial = ReadAs(path, s, -1);
                    ExpectSameReads(what, serial, ReadAs(path, s, 1));
                    ExpectSameReads(what + ", workers ahead", serial, ReadAs(path, s, 2));
                    ExpectSameReads(what + ", a worker held", serial, ReadAs(path, s, 3));
                }
            }
        }
    }
}

// A Deflate strip's stream wrong past its rows, or about its end: these
// fail (or not) only where the strip's last row is delivered, when the
// stream is read on to its checksum.
enum class StreamFault {
    WrongChecksum,
    EndsBeforeRows,
    MoreDataThanRows,
    TrailingBytes,
    NoChecksum,
    HalfAChecksum,
    FarChecksum,
    FarWrongChecksum,
    FarNoChecksum
};

struct StreamFaultCase {
    StreamFault Kind;
    const char* Name;
    bool Fails;  // the whole read fails at the strip
};

const StreamFaultCase StreamFaults[] = {{StreamFault::WrongChecksum, "a wrong checksum", true},
                                        {StreamFault::EndsBeforeRows, "a stream that ends before its rows", true},
                                        {StreamFault::MoreDataThanRows, "more data than its rows", false},
                                        {StreamFault::TrailingBytes, "bytes after its stream", false},
                                        {StreamFault::NoChecksum, "no checksum", false},
                                        {StreamFault::HalfAChecksum, "half a checksum", false},
                                        {StreamFault::FarChecksum, "its checksum 20 KB past its rows", false},
                                        {StreamFault::FarWrongChecksum, "a wrong checksum 20 KB past its rows", true},
                                        {StreamFault::FarNoChecksum, "no checksum, 20 KB of empty blocks", false}};

// The rows' data flushed to a byte boundary, then empty stored blocks of no
// output up to some 20 KB (so that the stream's end lies in input loaded
// well after the rows' last byte), the final block and the checksum.
std::vector<uint8_t> FarEndedStream(const std::vector<uint8_t>& raw, StreamFault fault) {
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(raw.size())) + 64);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    for (int i = 0; i < 4000; i++) out.insert(out.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
    out.insert(out.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});
    if (fault == StreamFault::FarNoChecksum) return out;
    uint32_t adler = static_cast<uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size())));
    if (fault == StreamFault::FarWrongChecksum) adler ^= 0x100;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}

std::vector<uint8_t> FaultyStream(std::vector<uint8_t> raw, StreamFault fault) {
    if (fault == StreamFault::FarChecksum || fault == StreamFault::FarWrongChecksum ||
        fault == StreamFault::FarNoChecksum) {
        return FarEndedStream(raw, fault);
    }
    if (fault == StreamFault::EndsBeforeRows) raw.resize(raw.size() / 2);
    if (fault == StreamFault::MoreDataThanRows) raw.insert(raw.end(), 300, 0x5A);
    std::vector<uint8_t> z = Deflated(raw);
    if (fault == StreamFault::WrongChecksum) z.back() ^= 0x01;
    if (fault == StreamFault::TrailingBytes) z.insert(z.end(), {0x78, 0x9C, 0x00, 0xFF, 0x13});
    if (fault == StreamFault::NoChecksum) z.resize(z.size() - 4);
    if (fault == StreamFault::HalfAChecksum) z.resize(z.size() - 2);
    return z;
}

TEST(StripWorkers, DeflateStreamEndsAtEveryStripAsSerially) {
    const FileKind kinds[] = {{24, 37, 24, 2, CompressionDeflate, ByteOrder::Little},
                              {8, 50, 21, 3, CompressionAdobeDeflate, ByteOrder::Big}};
    const ReadScript scripts[] = {Scripts[0], Scripts[2], Scripts[3], Scripts[6], Scripts[8], Scripts[10]};
    for (const FileKind& kind : kinds) {
        TestImage image = ImageOf(kind);
        const auto rows = RandomRows(image);
        const auto raw = StripsOfRows(image, rows);
        const auto strips = EncodedStrips(image, rows, kind.Compression);
        for (uint32_t k = 0; k < raw.size(); k++) {
            for (const StreamFaultCase& f : StreamFaults) {
                std::vector<std::vector<uint8_t>> faulty = strips;
                faulty[k] = FaultyStream(raw[k], f.Kind);
                std::string path = CompressedTiff(image, kind.Compression, faulty).Write(TempPath("stream.tif"));
                const std::string what = KindName(kind) + ", strip " + std::to_string(k) + " " + f.Name;
                for (const ReadScript& s : scripts) {
                    Transcript serial = ReadAs(path, s, -1), workers = ReadAs(path, s, 1);
                    ExpectSameReads(what + ", " + s.Name, serial, workers);
                    if (s.Mode == ModeTopDown && s.BufferRows == 0 && s.Reduction == 1) {
                        EXPECT_EQ(serial.Statuses.back() != StatusOk, f.Fails) << what;
                        if (f.Kind == StreamFault::WrongChecksum || f.Kind == StreamFault::FarWrongChecksum) {
                            EXPECT_EQ(serial.Statuses.back(), static_cast<uint32_t>(StatusBadCodeStream)) << what;
                        }
                    }
                }
            }
        }
    }
}

// Also with the workers ahead: a stop inside a placed strip, or before
// placed ones, leaves their rows after it as the host had them.
TEST(StripWorkers, StopAtEveryRowAsSerially) {
    const FileKind kinds[] = {{24, 29, 23, 2, CompressionLzw, ByteOrder::Little},
                              {1, 203, 27, 4, CompressionLzw, ByteOrder::Little}};
    for (const FileKind& kind : kinds) {
        TestImage image = ImageOf(kind);
        std::string path =
            CompressedTiff(image, kind.Compression, EncodedStrips(image, RandomRows(image), kind.Compression))
                .Write(TempPath("stopped.tif"));
        for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[6], Scripts[8], Scripts[9]}) {
            for (uint32_t stop = 1; stop <= image.Length + 1; stop++) {
                const std::string what =
                    KindName(kind) + ", " + s.Name + ", stopped at progress call " + std::to_string(stop);
                const Transcript serial = ReadAs(path, s, -1, stop);
                ExpectSameReads(what, serial, ReadAs(path, s, 1, stop));
                ExpectSameReads(what + ", workers ahead", serial, ReadAs(path, s, 2, stop));
                ExpectSameReads(what + ", a worker held", serial, ReadAs(path, s, 3, stop));
            }
        }
    }
}

TEST(StripWorkers, AThreadThatCannotStartLeavesFewerWorkers) {
    const FileKind kind{8, 61, 37, 2, CompressionLzw, ByteOrder::Little};
    TestImage image = ImageOf(kind);
    std::string path = CompressedTiff(image, kind.Compression, EncodedStrips(image, RandomRows(image), kind.Compression))
                           .Write(TempPath("threads.tif"));
    for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[7]}) {
        Transcript serial = ReadAs(path, s, -1);
        for (uint32_t nth = 1; nth <= 3; nth++) {
            ArmFault(FaultThread, nth, FaultRefuse);
            Transcript workers = ReadAs(path, s, 1);
            const bool fired = FaultFired();
            ClearFaults();
            ExpectSameReads(std::string(s.Name) + ", thread " + std::to_string(nth) + " not started", serial, workers);
            if (nth == 1) {
                EXPECT_TRUE(fired) << s.Name << ": no thread was started";
            }
        }
    }
}

// A host that forks from its progress callback: the child goes on with the
// read, which has no workers there, and both processes finish it as the
// serial read does.
uint32_t ForkAtCall;
pid_t Child;

uint8_t VORTIFF_CALL ForkOnce(float) {
    if (++ProgressCalls == ForkAtCall) Child = fork();
    return 1;
}

TEST(StripWorkers, AChildForkedInTheCallbackFinishesTheReadAlone) {
    const FileKind kind{24, 33, 40, 1, CompressionLzw, ByteOrder::Little};
    TestImage image = ImageOf(kind);
    std::string path = CompressedTiff(image, kind.Compression, EncodedStrips(image, RandomRows(image), kind.Compression))
                           .Write(TempPath("forked.tif"));
    const std::vector<uint8_t> serial = ReadAs(path, Scripts[0], -1).Bits;
    for (uint32_t at : {1u, 7u, 39u}) {
        StripWorkersSwitch = 1;
        ProgressCalls = 0;
        ForkAtCall = at;
        Child = -1;
        const ReadOutcome read = BufferedRead(path, ModeTopDown, 1, static_cast<int32_t>(serial.size()), 256, ForkOnce);
        const uint32_t status = read.Status;
        const std::vector<uint8_t>& bits = read.Bits;
        StripWorkersSwitch = 0;
        const bool same = status == 0 && bits == serial && LiveThreadCount() == 0;
        if (Child == 0) _exit(same ? 0 : 1);
        ASSERT_GT(Child, 0) << "fork at progress call " << at;
        int childStatus = 0;
        ASSERT_EQ(Child, waitpid(Child, &childStatus, 0));
        EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << "the child, fork at call " << at;
        EXPECT_TRUE(same) << "the parent, fork at call " << at;
    }
}

}  // namespace
