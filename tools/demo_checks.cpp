/*
 * Reads a stored TIFF file back in several ways and compares each result with the picture it came
 * from. Every read goes through ReadInto, and every comparison through FirstMismatch, where an
 * empty string means agreement. The caller runs ReadWhole first and hands its bitmap to
 * CheckReadBack, which works through the remaining reads and stops at the first one that
 * disagrees. Expected results for the partial reads are cut from the picture in memory by Sample,
 * so they don't depend on the library.
 */
#include "demo_checks.h"

#include <cstdio>
#include <cstring>

#include "pixel_rows.h"
#include "progress_bar.h"
#include "status_names.h"
#include "tiff_query.h"

namespace {

// Used for both the expected sample and the read, so the two agree. The demo's help text names
// this number too.
const int32_t kReduction = 3;

// One read call into bitmap (whose shape gives the buffer); returns the status.
uint32_t ReadInto(const std::string& path, uint32_t mode, int32_t reduction, HostBitmap* bitmap) {
    // The buffer length travels as a signed 32-bit value, so the bitmap must stay below 2 GiB.
    int32_t size = static_cast<int32_t>(bitmap->Bits.size());
    TIFFExtraInfo extra = {};
    return ReadTIFF(path.c_str(), mode, reduction, &size, &extra, bitmap->Header.data(), bitmap->Bits.data(),
                    ReportProgress);
}

std::string StatusFailure(const char* what, uint32_t status) {
    return std::string(what) + ": " + DescribeStatus(status).Name + " (" + std::to_string(status) + ")";
}

// Shape is compared first, because the table and pixel loops index both bitmaps by the expected
// shape. Returns "" when nothing differs.
std::string FirstMismatch(const char* what, const HostBitmap& expected, const HostBitmap& actual) {
    const VortiffBitmapInfoHeader info = InfoHeaderOf(actual.Header.data());
    if (info.biWidth != expected.Width || info.biHeight != expected.Height || info.biBitCount != expected.BitCount) {
        return std::string(what) + ": header says " + std::to_string(info.biWidth) + " x " +
               std::to_string(info.biHeight) + " at " + std::to_string(info.biBitCount) + " bits";
    }
    // The colour table follows the 40-byte info header, at four bytes an entry. With no entries
    // the comparison covers zero bytes and passes.
    const size_t tableBytes = 4 * static_cast<size_t>(ColourEntries(expected.BitCount));
    if (std::memcmp(expected.Header.data() + 40, actual.Header.data() + 40, tableBytes) != 0) {
        return std::string(what) + ": colour table differs";
    }
    for (int32_t y = 0; y < expected.Height; ++y) {
        const uint8_t* want = RowFromTop(expected, y);
        const uint8_t* got = RowFromTop(actual, y);
        // Only columns below Width are compared, so padding at the end of a row cannot cause a
        // mismatch.
        for (int32_t x = 0; x < expected.Width; ++x) {
            const uint32_t a = PixelAt(got, x, expected.BitCount), e = PixelAt(want, x, expected.BitCount);
            if (a == e) continue;
            char text[160];
            std::snprintf(text, sizeof text, "%s: row %d column %d is 0x%x, expected 0x%x", what, static_cast<int>(y),
                          static_cast<int>(x), static_cast<unsigned>(a), static_cast<unsigned>(e));
            return text;
        }
    }
    return "";
}

// The pixels of picture from (left, top), every step-th row and column.
HostBitmap Sample(const HostBitmap& picture, int32_t left, int32_t top, int32_t width, int32_t rows, int32_t step) {
    HostBitmap out = MakeBitmap(width, rows, picture.BitCount);
    // Copies just what follows the info header, so the new width and height set by MakeBitmap
    // survive.
    std::memcpy(out.Header.data() + 40, picture.Header.data() + 40, kHostHeaderBytes - 40);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // With left 0 and step 3, output column 2 comes from picture column 6. The caller must
            // keep the last such row and column inside the picture.
            const uint32_t v = PixelAt(RowFromTop(picture, top + y * step), left + x * step, picture.BitCount);
            SetPixel(RowFromTop(&out, y), x, picture.BitCount, v);
        }
    }
    return out;
}

// A band read with a buffer of bandRows rows, bands placed where they belong.
std::string ReadInBands(const std::string& path, const HostBitmap& picture, uint32_t mode, int32_t bandRows,
                        HostBitmap* whole) {
    *whole = MakeBitmap(picture.Width, picture.Height, picture.BitCount);
    HostBitmap band = MakeBitmap(picture.Width, bandRows, picture.BitCount);
    const size_t stride = picture.RowStride;
    int32_t delivered = 0;
    // Starting from StatusMoreToCome gets the loop entered once; after that the library's status
    // decides whether another band follows.
    for (uint32_t status = StatusMoreToCome; status == StatusMoreToCome;) {
        // Only the first call names the direction; later ones continue that read. Since every
        // accepted band has at least one row, delivered is 0 only on the first call.
        status = ReadInto(path, delivered == 0 ? mode : static_cast<uint32_t>(ModeNextBand), 1, &band);
        if (status != StatusOk && status != StatusMoreToCome) return StatusFailure("band read", status);
        const int32_t rows = InfoHeaderOf(band.Header.data()).biHeight;
        // Also keeps the copy below inside whole, and an empty band from repeating the loop
        // forever.
        if (rows <= 0 || delivered + rows > picture.Height) return "band read: a band of " + std::to_string(rows) + " rows";
        // Bottom-up bands fill the bitmap from its first row in memory, top-down ones from its last.
        const int32_t firstMemoryRow = mode == ModeBottomUp ? delivered : picture.Height - delivered - rows;
        // For 768 rows in bands of 110, the first top-down band lands at memory row 768 - 0 - 110
        // = 658, and the last, of 108 rows, at row 0.
        std::memcpy(whole->Bits.data() + firstMemoryRow * stride, band.Bits.data(), rows * stride);
        delivered += rows;
        // Takes the colour table from the file's own bands, so that FirstMismatch tests what was
        // read.
        std::memcpy(whole->Header.data() + 40, band.Header.data() + 40, kHostHeaderBytes - 40);
    }
    if (delivered != picture.Height) return "band read: " + std::to_string(delivered) + " rows delivered";
    return "";
}

std::string CheckBands(const std::string& path, const HostBitmap& picture, uint32_t mode, const char* what) {
    HostBitmap assembled;
    // A band height that divides neither the image nor any strip height.
    const int32_t bandRows = picture.Height / 7 + 1;
    // A height of 768 gives bands of 110 rows, the last one shorter; the + 1 keeps at least one
    // row for very low pictures.
    std::string error = ReadInBands(path, picture, mode, bandRows, &assembled);
    return error.empty() ? FirstMismatch(what, picture, assembled) : std::string(what) + ": " + error;
}

std::string CheckReduced(const std::string& path, const HostBitmap& picture) {
    // Rounds up, since row and column 0 are always taken: 1024 columns give 1023 / 3 + 1 = 342,
    // the last being column 1023.
    const int32_t width = (picture.Width - 1) / kReduction + 1, rows = (picture.Height - 1) / kReduction + 1;
    const HostBitmap expected = Sample(picture, 0, 0, width, rows, kReduction);
    HostBitmap actual = MakeBitmap(width, rows, picture.BitCount);
    const uint32_t status = ReadInto(path, ModeTopDown, kReduction, &actual);
    return status != StatusOk ? StatusFailure("reduced", status) : FirstMismatch("reduced", expected, actual);
}

std::string CheckWindow(const std::string& path, const HostBitmap& picture) {
    // For 1024 x 768 this is columns 259 to 771 and rows 256 to 639. Column 259 falls inside a
    // byte at 1 and 4 bits per pixel, so the read has to shift pixels.
    const int32_t left = picture.Width / 4 + 3, top = picture.Height / 3;
    const int32_t width = picture.Width / 2 + 1, rows = picture.Height / 2;
    // The corners are inclusive, hence the - 1, and must be set before the ModeWindow read.
    SetTIFFWindow(static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(left + width - 1),
                  static_cast<uint32_t>(top + rows - 1));
    const HostBitmap expected = Sample(picture, left, top, width, rows, 1);
    HostBitmap actual = MakeBitmap(width, rows, picture.BitCount);
    const uint32_t status = ReadInto(path, ModeWindow, 1, &actual);
    return status != StatusOk ? StatusFailure("window", status) : FirstMismatch("window", expected, actual);
}

}  // namespace

uint32_t ReadWhole(const std::string& path, const HostBitmap& picture, HostBitmap* whole) {
    *whole = MakeBitmap(picture.Width, picture.Height, picture.BitCount);
    return ReadInto(path, ModeBottomUp, 1, whole);
}

std::string CheckReadBack(const std::string& path, const HostBitmap& picture, const HostBitmap& whole) {
    std::string mismatch = FirstMismatch("whole", picture, whole);
    if (mismatch.empty()) mismatch = CheckBands(path, picture, ModeBottomUp, "bands bottom-up");
    if (mismatch.empty()) mismatch = CheckBands(path, picture, ModeTopDown, "bands top-down");
    if (mismatch.empty()) mismatch = CheckReduced(path, picture);
    if (mismatch.empty()) mismatch = CheckWindow(path, picture);
    return mismatch.empty() ? "OK" : mismatch;
}
