/*
 * Runs one read case: works out the bitmap expected from the test image, reads the file through
 * libtiff and Vortiff, compares the bytes, then times both beside plain file reads and a memory
 * copy. RunReadCase passes band reads to RunBands and handles whole, reduced and windowed reads
 * itself. The check comes before the timing because its note decides in TimeSides whether Vortiff
 * is timed. When only one side is chosen, the check and the floors are left out.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <tiffio.h>

#include "ab_timer.h"
#include "io_floor.h"
#include "peer_read.h"
#include "runners.h"
#include "vortiff_calls.h"

int RepsFor(double roundSeconds, const BenchOptions& options) {
    if (options.Reps > 0) return options.Reps;
    if (roundSeconds <= 0) return 3;
    double budget = options.Quick ? 0.5 : 1.5;
    // At 0.35 seconds a round, a full run gets 1.5 / 0.35, cut to 4 runs. With Quick both limits
    // are 3, so the result is 3 whatever the round took.
    return std::max(3, std::min(options.Quick ? 3 : 7, static_cast<int>(budget / roundSeconds)));
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

void TimeSides(ResultRow& row, const BenchOptions& o, double firstRound, size_t bytes, CaseJobs jobs) {
    // A note counts against Vortiff only when both sides run, since only then are the outputs
    // compared. PeerLibdeflate needs no clearing below, as RunReadCase sets it for Sides::Both
    // alone.
    bool vortiffOk = row.Note.empty() || o.Run != Sides::Both;
    if (!vortiffOk || o.Run == Sides::PeerOnly) jobs.Vortiff = nullptr;
    if (o.Run == Sides::VortiffOnly) jobs.Peer = nullptr;
    if (o.Run != Sides::Both) jobs.Floor = nullptr;
    if (o.Run != Sides::Both) jobs.SyncFloor = nullptr;
    int reps = RepsFor(firstRound, o);
    CaseTiming t = TimeAlternating(jobs, reps);
    row.VortiffSeconds = t.VortiffSeconds;
    row.PeerSeconds = t.PeerSeconds;
    row.FloorSeconds = t.FloorSeconds;
    row.SyncFloorSeconds = t.SyncFloorSeconds;
    row.PeerLibdeflateSeconds = t.PeerLibdeflateSeconds;
    row.MemcpySeconds = o.Run == Sides::Both ? TimeMemcpy(bytes, reps) : -1;
}

namespace {

SummaryGroup GroupOf(ReadKind kind, uint16_t compression) {
    // The kind of read outranks the compression: an LZW file read through a window counts with the
    // window reads.
    switch (kind) {
        case ReadKind::Reduced: return SummaryGroup::ReadReduced;
        case ReadKind::Window: return SummaryGroup::ReadWindow;
        case ReadKind::Bands: return SummaryGroup::ReadBands;
        default: break;
    }
    switch (compression) {
        case 1: return SummaryGroup::ReadNone;
        case 5: return SummaryGroup::ReadLzw;
        case 8: return SummaryGroup::ReadDeflate;
        default: return SummaryGroup::ReadPackBits;
    }
}

// The middle half of the image in each direction.
ReadArea AreaOf(ReadKind kind, const TestImage& s) {
    if (kind == ReadKind::Reduced) return WholeImage(ReducedFactor);
    // The ends are inclusive, hence the - 1: a width of 1000 gives columns 250 to 749, which are
    // 500. A width of 10 gives columns 2 to 6, as both divisions round down.
    if (kind == ReadKind::Window) return ReadArea{1, s.Width / 4, s.Height / 4, s.Width * 3 / 4 - 1, s.Height * 3 / 4 - 1};
    return WholeImage(1);
}

// The same arithmetic as in DeliverArea, but from the test image instead of the file, so that a
// wrong size from either side is noticed. The ends need no clamping because AreaOf keeps them
// inside the image.
BitmapShape ExpectedShape(const ReadArea& a, const TestImage& s) {
    int32_t lastColumn = a.LastColumn < 0 ? s.Width - 1 : a.LastColumn;
    int32_t lastRow = a.LastRow < 0 ? s.Height - 1 : a.LastRow;
    return MakeShape((lastColumn - a.FirstColumn) / a.Reduction + 1, (lastRow - a.FirstRow) / a.Reduction + 1,
                     PixelBitsOf(s.PixelDepth));
}

std::string Mismatch(const uint8_t* mine, const uint8_t* theirs, size_t bytes) {
    for (size_t i = 0; i < bytes; i++) {
        if (mine[i] != theirs[i]) return "OUTPUT DIFFERS from byte " + std::to_string(i);
    }
    return std::string();
}

// Predictor 2 in 8-bit samples: the reader delivers the differences (and
// says so), libtiff the undone samples; differencing libtiff's rows again
// makes them comparable. Bitmap rows are bottom-up, but each row stands alone.
void DifferenceRows(uint8_t* bits, const BitmapShape& s) {
    const size_t samples = static_cast<size_t>(s.PixelBits / 8);
    const size_t rowBytes = static_cast<size_t>(s.Width) * samples;
    for (int32_t y = 0; y < s.Height; y++) {
        uint8_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(s.Stride);
        // Runs from the right because each sample needs its left neighbour still undifferenced:
        // 8-bit grey samples 10, 12, 15 become 10, 2, 3. The first pixel stays as it is, and
        // negative differences wrap modulo 256. The condition tests i before lowering it, so the
        // last index changed is samples itself.
        for (size_t i = rowBytes; i-- > samples;) row[i] = static_cast<uint8_t>(row[i] - row[i - samples]);
    }
}

// libtiff with libdeflate must give what it gives with zlib.
std::string CheckLibdeflate(const InputFile& f, const ReadArea& a, const BitmapShape& s, const std::vector<uint8_t>& zlib) {
    std::vector<uint8_t> other(zlib.size());
    BitmapShape got{};
    UsePeerInflater(PeerInflater::Libdeflate);
    const bool ok = PeerReadBitmap(f.Path, a, other.data(), other.size(), &got);
    // Set back before either return, because the choice is global and later libtiff reads would
    // otherwise run with libdeflate.
    UsePeerInflater(PeerInflater::Zlib);
    if (!ok || got.Bytes != s.Bytes) return "libtiff+libdeflate side failed";
    return std::memcmp(other.data(), zlib.data(), s.Bytes) == 0 ? std::string() : "LIBTIFF'S INFLATERS DIFFER";
}

std::string StatusNote(uint32_t status) { return "Vortiff status " + std::to_string(status); }

// Both sides once, outputs compared; an empty note means the bytes agree.
std::string CheckArea(const InputFile& f, const ReadArea& a, const BitmapShape& s, std::vector<uint8_t>& mine,
                      std::vector<uint8_t>& theirs) {
    BitmapShape got{};
    if (!PeerReadBitmap(f.Path, a, theirs.data(), theirs.size(), &got) || got.Bytes != s.Bytes)
        return "libtiff side failed";
    // Has to run while theirs still holds libtiff's own rows, since DifferenceRows changes them in
    // place.
    if (f.Compression == COMPRESSION_ADOBE_DEFLATE) {
        const std::string note = CheckLibdeflate(f, a, s, theirs);
        if (!note.empty()) return note;
    }
    if (f.Predictor == 2) DifferenceRows(theirs.data(), s);
    uint8_t header[HeaderBytes];
    // A fill unlike the usual zero bytes makes it likely that bytes Vortiff leaves unwritten show
    // up as a difference.
    std::memset(mine.data(), 0xCD, mine.size());
    uint32_t status = VortiffRead(f.Path, a, header, mine.data(), mine.size());
    if (status != 0) return StatusNote(status);
    BitmapShape v = ShapeOfHeader(header);
    if (v.Width != s.Width || v.Height != s.Height || v.PixelBits != s.PixelBits) return "HEADER DIFFERS";
    return Mismatch(mine.data(), theirs.data(), s.Bytes);
}

// Each band of each side against the same rows of a whole-image read.
std::string CheckBands(const InputFile& f, const BitmapShape& s, std::vector<uint8_t>& band) {
    std::vector<uint8_t> whole(s.Bytes);
    BitmapShape got{};
    if (!PeerReadBitmap(f.Path, WholeImage(1), whole.data(), whole.size(), &got)) return "libtiff side failed";
    std::string note;
    auto compare = [&](int32_t top, int32_t rows, const uint8_t* bits) {
        // The band's place in the bottom-up whole bitmap: of 100 rows, the band of rows 90 to 99
        // starts at offset 0 and the band of rows 0 to 29 at 70 strides. A negative top would
        // reach past the end of whole, so such a band is reported and not compared.
        size_t offset = static_cast<size_t>(s.Height - top - rows) * static_cast<size_t>(s.Stride);
        if (note.empty() && top >= 0) note = Mismatch(bits, whole.data() + offset, static_cast<size_t>(rows) * s.Stride);
        if (note.empty() && top < 0) note = "BANDS OVERRUN THE IMAGE";
    };
    if (!PeerReadBands(f.Path, band.data(), band.size(), compare)) return "libtiff side failed";
    // Returning here leaves note empty for the Vortiff read, which goes through the same compare.
    if (!note.empty()) return "libtiff bands: " + note;
    uint32_t status = VortiffReadBands(f.Path, s.Height, band.data(), band.size(), compare);
    return status != 0 ? StatusNote(status) : note;
}

// The read floor's buffer: the bitmap's size, or the file's where that is
// larger (an uncompressed file holds the bitmap's bytes and its directory),
// allocated and touched before the clock runs as the host's bitmap is.
std::vector<uint8_t> FloorBuffer(const InputFile& f, const BitmapShape& s, const BenchOptions& o) {
    if (o.Run != Sides::Both) return std::vector<uint8_t>();
    return std::vector<uint8_t>(std::max(s.Bytes, FileSize(f.Path)), 0);
}

ResultRow RunBands(const InputFile& f, const BenchOptions& o, ResultRow row) {
    BitmapShape s = ExpectedShape(WholeImage(1), f.Image);
    row.BitmapBytes = s.Bytes;
    std::vector<uint8_t> band(BandBufferBytes);
    auto start = std::chrono::steady_clock::now();
    if (o.Run == Sides::Both) row.Note = CheckBands(f, s, band);
    double firstRound = o.Run == Sides::Both ? SecondsSince(start) : -1;
    std::vector<uint8_t> floor = FloorBuffer(f, s, o);
    // Both sides fill the same band buffer. The timed runs pass no sink, so the comparing is not
    // part of their time.
    TimeSides(row, o, firstRound, s.Bytes,
              CaseJobs{[&] { return VortiffReadBands(f.Path, s.Height, band.data(), band.size(), nullptr) == 0; },
                       [&] { return PeerReadBands(f.Path, band.data(), band.size(), nullptr); },
                       [&] { return ReadFloorOnce(f.Path, floor.data(), floor.size()); }, nullptr, nullptr, nullptr});
    return row;
}

}  // namespace

ResultRow RunReadCase(const ReadCase& c, const InputFile& f, const BenchOptions& o) {
    ResultRow row{c.Name, GroupOf(c.Kind, f.Compression), 0, -1, -1, -1, -1, std::string()};
    if (c.Kind == ReadKind::Bands) return RunBands(f, o, row);
    ReadArea a = AreaOf(c.Kind, f.Image);
    BitmapShape s = ExpectedShape(a, f.Image);
    row.BitmapBytes = s.Bytes;
    // Exactly the expected size, so a file that yields a larger bitmap fails DeliverArea's
    // capacity check.
    std::vector<uint8_t> mine(s.Bytes), theirs(s.Bytes);
    auto start = std::chrono::steady_clock::now();
    if (o.Run == Sides::Both) row.Note = CheckArea(f, a, s, mine, theirs);
    // Taken before the floor's buffer is allocated, so that only the check is counted. The -1
    // makes RepsFor fall back to 3 runs unless a count was given.
    double firstRound = o.Run == Sides::Both ? SecondsSince(start) : -1;
    std::vector<uint8_t> floor = FloorBuffer(f, s, o);
    CaseJobs jobs{[&] {
                      uint8_t header[HeaderBytes];
                      return VortiffRead(f.Path, a, header, mine.data(), mine.size()) == 0;
                  },
                  [&] {
                      BitmapShape got{};
                      return PeerReadBitmap(f.Path, a, theirs.data(), theirs.size(), &got);
                  },
                  [&] { return ReadFloorOnce(f.Path, floor.data(), floor.size()); }, nullptr, nullptr, nullptr};
    if (f.Compression == COMPRESSION_ADOBE_DEFLATE && o.Run == Sides::Both)
        jobs.PeerLibdeflate = [&] {
            BitmapShape got{};
            // Switched and restored within each run, because the Peer job of the same case expects
            // zlib.
            UsePeerInflater(PeerInflater::Libdeflate);
            const bool ok = PeerReadBitmap(f.Path, a, theirs.data(), theirs.size(), &got);
            UsePeerInflater(PeerInflater::Zlib);
            return ok;
        };
    TimeSides(row, o, firstRound, s.Bytes, jobs);
    return row;
}
