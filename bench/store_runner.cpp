/*
 * Runs one store case: builds a bitmap from the test image, has libtiff and Vortiff each store it,
 * reads both files back with libtiff and compares them, then times the stores beside plain and
 * synced writes. CheckStores has to run before the floors are set up, because they write the bytes
 * of the file it leaves behind. With one side chosen, the check and the floors are left out and
 * only that side's store is timed.
 */
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "ab_timer.h"
#include "io_floor.h"
#include "peer_files.h"
#include "peer_read.h"
#include "peer_store.h"
#include "runners.h"
#include "vortiff_calls.h"

namespace {

std::vector<uint8_t> MakeBitmap(const TestImage& image, const BitmapShape& s) {
    std::vector<uint8_t> bits(s.Bytes);
    std::vector<uint8_t> row(FileRowBytes(s.Width, s.PixelBits));
    for (int32_t y = 0; y < s.Height; y++) {
        MakeFileRow(image, y, row.data());
        // MakeFileRow is asked for rows from the top, while the bitmap begins with the lowest one:
        // of 100 rows, y = 0 goes to an offset of 99 strides.
        FileRowToBitmap(row.data(), bits.data() + static_cast<size_t>(s.Height - 1 - y) * s.Stride, s, 0, 1);
    }
    return bits;
}

struct StripFacts {
    uint16_t Compression = 0;
    uint32_t RowsPerStrip = 0;
};

StripFacts FactsOf(const std::string& path) {
    StripFacts f;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // A file that does not open leaves both facts at 0.
    if (tif == nullptr) return f;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.Compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &f.RowsPerStrip);
    // Any count of at least the image's rows means one strip.
    uint32_t length = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    // A file without the tag reports 4294967295; for an image of 100 rows this becomes 100 and
    // matches a file that states 100.
    if (f.RowsPerStrip > length) f.RowsPerStrip = length;
    TIFFClose(tif);
    return f;
}

// What libtiff makes of a stored file: the same bitmap, no warning.
std::string CheckStoredFile(const std::string& path, const std::vector<uint8_t>& bits, const char* side) {
    std::vector<uint8_t> back(bits.size(), 0xCD);
    BitmapShape got{};
    // Done right before the read, so that messages about an earlier file are not held against this
    // one.
    ResetPeerMessages();
    if (!PeerReadBitmap(path, WholeImage(1), back.data(), back.size(), &got) || got.Bytes != bits.size())
        return std::string("libtiff cannot read the ") + side + " file";
    if (PeerMessageCount() != 0) return std::string("libtiff warned on the ") + side + " file";
    if (std::memcmp(back.data(), bits.data(), bits.size()) != 0) return std::string(side) + " FILE DIFFERS";
    return std::string();
}

std::string CheckStores(const std::string& mine, const std::string& theirs, uint32_t mode,
                        const std::vector<uint8_t>& header, const std::vector<uint8_t>& bits) {
    uint16_t compression = mode == 0 ? COMPRESSION_NONE : COMPRESSION_LZW;
    // libtiff's file is stored and checked first, so that trouble on its side is reported as such
    // before Vortiff is judged.
    if (!PeerStoreBitmap(theirs, compression, header.data(), bits.data())) return "libtiff side failed";
    std::string note = CheckStoredFile(theirs, bits, "libtiff");
    if (!note.empty()) return note;
    uint32_t status = VortiffStore(mine, mode, header.data(), bits.data());
    if (status != 0) return "Vortiff status " + std::to_string(status);
    note = CheckStoredFile(mine, bits, "Vortiff");
    StripFacts a = FactsOf(mine), b = FactsOf(theirs);
    // Equal pixels are not enough: the times compare like with like only if both files use the
    // same compression and strip size.
    if (note.empty() && (a.Compression != b.Compression || a.RowsPerStrip != b.RowsPerStrip))
        note = "STRIP LAYOUT DIFFERS";
    return note;
}

}  // namespace

ResultRow RunStoreCase(const StoreCase& c, const std::string& folder, const BenchOptions& o) {
    ResultRow row{c.Name, c.Mode == 0 ? SummaryGroup::StoreNone : SummaryGroup::StoreLzw, 0, -1, -1, -1, -1, std::string()};
    BitmapShape s = MakeShape(c.Image.Width, c.Image.Height, PixelBitsOf(c.Image.PixelDepth));
    row.BitmapBytes = s.Bytes;
    std::vector<uint8_t> header = MakeBitmapHeader(s);
    std::vector<uint8_t> bits = MakeBitmap(c.Image, s);
    std::string mine = folder + "/stored-vortiff.tif", theirs = folder + "/stored-libtiff.tif";
    auto start = std::chrono::steady_clock::now();
    if (o.Run == Sides::Both) row.Note = CheckStores(mine, theirs, c.Mode, header, bits);
    // The check also reads both files back: about one round and a half.
    double firstRound = o.Run == Sides::Both ? SecondsSince(start) / 1.5 : -1;
    uint16_t compression = c.Mode == 0 ? COMPRESSION_NONE : COMPRESSION_LZW;
    // The write floor writes the bytes of the file that Vortiff stored.
    std::vector<uint8_t> fileBytes = o.Run == Sides::Both ? FileBytes(mine) : std::vector<uint8_t>();
    std::string floor = folder + "/stored-floor.tif";
    // The synced floor writes beside its target and renames, as a safe save does.
    std::string syncedTemporary = folder + "/stored-synced.tmp", synced = folder + "/stored-synced.tif";
    // Every run writes a fresh file, as the floor's definition asks, so that
    // no side pays for truncating the file of the run before.
    auto removeFiles = [&] {
        // Some of these files may not exist, for instance when one side runs alone; remove then
        // just fails, and its result is ignored.
        std::remove(mine.c_str());
        std::remove(theirs.c_str());
        std::remove(floor.c_str());
        std::remove(syncedTemporary.c_str());
        std::remove(synced.c_str());
    };
    // The jobs refer to locals of this function and must not outlive it. An empty fileBytes leaves
    // both floors null; the std::function around their lambdas is needed because nullptr and a
    // lambda have no common type in a conditional expression.
    CaseJobs jobs{[&] { return VortiffStore(mine, c.Mode, header.data(), bits.data()) == 0; },
                  [&] { return PeerStoreBitmap(theirs, compression, header.data(), bits.data()); },
                  fileBytes.empty() ? nullptr : std::function<bool()>([&] { return WriteFloorOnce(floor, fileBytes); }),
                  removeFiles,
                  fileBytes.empty() ? nullptr : std::function<bool()>([&] {
                      return SyncedWriteFloorOnce(syncedTemporary, synced, fileBytes);
                  }),
                  nullptr};
    TimeSides(row, o, firstRound, s.Bytes, jobs);
    // Clears what the last timed run left in the folder.
    removeFiles();
    return row;
}
