#include "peer_cases.h"

namespace peerread {

namespace {

const uint16_t None = 1;
const uint16_t Lzw = 5;
const uint16_t PackBits = 32773;
const uint16_t Deflate = 8;
const uint16_t Inch = 2;
const uint16_t Centimetre = 3;
const uint16_t NoUnit = 1;
const uint32_t OneStrip = 0xFFFFFFFFu;  // RowsPerStrip "all rows"

using K = RasterKind;
using W = PeerWriter;

// Files tried by every test. The twins (see TwinPeerFiles) come first.
std::vector<PeerRecipe> Twins() {
    return {
        LibtiffFile("LibtiffRgb33x37None7Rows", K::Rgb, 33, 37, None).Rows(7).Resolution(Inch, 300, 150),
        LibtiffFile("LibtiffRgb33x37Lzw7Rows", K::Rgb, 33, 37, Lzw).Rows(7),
        LibtiffFile("LibtiffRgb33x37PackBits7RowsBig", K::Rgb, 33, 37, PackBits, W::LibtiffStrips).Rows(7).Big(),
        LibtiffFile("LibtiffRgb33x37LzwPredictorBig", K::Rgb, 33, 37, Lzw).Rows(7).Big().Differencing(),
        TiffcpFile("TiffcpRgb33x37Lzw3RowsBig", K::Rgb, 33, 37, Lzw, "-c lzw -r 3 -B").Rows(7),
        LibtiffFile("LibtiffPalette8x10x100None1Row", K::Palette8, 10, 100, None).Rows(1),
        LibtiffFile("LibtiffPalette8x10x100Lzw7RowsBig", K::Palette8, 10, 100, Lzw, W::LibtiffStrips).Rows(7).Big(),
        TiffcpFile("TiffcpPalette8x10x100PackBits", K::Palette8, 10, 100, PackBits, "-c packbits -r 9").Rows(7),
        LibtiffFile("LibtiffWhiteIsZero1001x23None7Rows", K::WhiteIsZero, 1001, 23, None).Rows(7),
        TiffcpFile("TiffcpWhiteIsZero1001x23LzwBig", K::WhiteIsZero, 1001, 23, Lzw, "-c lzw -B").Rows(7),
        LibtiffFile("LibtiffPalette4x3x64PackBits7Rows", K::Palette4, 3, 64, PackBits).Rows(7),
        LibtiffFile("LibtiffCmyk1001x6LzwOneStripBig", K::Cmyk, 1001, 6, Lzw).Rows(OneStrip).Big(),
        LibtiffFile("LibtiffBlackIsZero1x50PackBits7Rows", K::BlackIsZero, 1, 50, PackBits).Rows(7),
    };
}

std::vector<PeerRecipe> Others() {
    return {
        // libtiff, in this process.
        LibtiffFile("LibtiffWhiteIsZero33x40PackBits1RowBig", K::WhiteIsZero, 33, 40, PackBits, W::LibtiffStrips)
            .Rows(1).Big().Resolution(Centimetre, 28, 40),
        LibtiffFile("LibtiffBlackIsZero10x31LzwWhole", K::BlackIsZero, 10, 31, Lzw).Rows(31),
        LibtiffFile("LibtiffBlackIsZero1x50NoneBig", K::BlackIsZero, 1, 50, None).Rows(7).Big(),
        LibtiffFile("LibtiffPalette1x33x17Lzw7RowsBig", K::Palette1, 33, 17, Lzw).Rows(7).Big()
            .Resolution(NoUnit, 72, 72),
        LibtiffFile("LibtiffPalette1x1001x9None1Row", K::Palette1, 1001, 9, None, W::LibtiffStrips).Rows(1),
        LibtiffFile("LibtiffPalette4x1001x9None1RowBig", K::Palette4, 1001, 9, None).Rows(1).Big(),
        LibtiffFile("LibtiffPalette4x33x20Lzw", K::Palette4, 33, 20, Lzw).Resolution(Inch, 72, 72),
        LibtiffFile("LibtiffPalette8x33x12LzwPredictorBig", K::Palette8, 33, 12, Lzw).Rows(12).Big().Differencing(),
        LibtiffFile("LibtiffRgb1001x5None1RowBig", K::Rgb, 1001, 5, None, W::LibtiffStrips).Rows(1).Big(),
        LibtiffFile("LibtiffRgb1001x100LzwWhole", K::Rgb, 1001, 100, Lzw).Rows(100),
        LibtiffFile("LibtiffRgb1x99PackBitsWhole", K::Rgb, 1, 99, PackBits).Rows(99),
        LibtiffFile("LibtiffRgb3x3NoneOneStrip", K::Rgb, 3, 3, None).Rows(OneStrip),
        LibtiffFile("LibtiffCmyk10x20NoneWholeBig", K::Cmyk, 10, 20, None).Rows(20).Big().Dots(10, 240),
        LibtiffFile("LibtiffCmyk33x15LzwPredictor7Rows", K::Cmyk, 33, 15, Lzw, W::LibtiffStrips).Rows(7)
            .Differencing(),
        LibtiffFile("LibtiffCmyk1001x4PackBits1RowBig", K::Cmyk, 1001, 4, PackBits).Rows(1).Big(),
        // tiffcp on uncompressed libtiff files.
        TiffcpFile("TiffcpRgb33x37LzwPredictor", K::Rgb, 33, 37, Lzw, "-c lzw:2").Rows(7).Differencing(),
        TiffcpFile("TiffcpRgb33x37PackBitsBig", K::Rgb, 33, 37, PackBits, "-c packbits -B").Rows(7),
        TiffcpFile("TiffcpPalette4x3x64None1RowBig", K::Palette4, 3, 64, None, "-r 1 -B").Rows(7),
        TiffcpFile("TiffcpCmyk10x20LzwLittle", K::Cmyk, 10, 20, Lzw, "-c lzw -L -r 5").Rows(20),
        TiffcpFile("TiffcpBlackIsZero10x31PackBitsBig", K::BlackIsZero, 10, 31, PackBits, "-c packbits -B").Rows(31),
        // tiffset on libtiff files: a rewritten directory after the pixel data.
        TiffsetFile("TiffsetCmyk33x15DotRangeCentimetre", K::Cmyk, 33, 15, Lzw,
                    "-s 336 5 250;-s 296 3;-s 282 40;-s 283 28")
            .Rows(7).Differencing().Dots(5, 250).Resolution(Centimetre, 40, 28),
        TiffsetFile("TiffsetPalette4x33x20Inch", K::Palette4, 33, 20, Lzw, "-s 296 2;-s 282 150;-s 283 75")
            .Resolution(Inch, 150, 75),
        // tiffcp -f lsb2msb: FillOrder 2, every byte of the strips bit-reversed.
        TiffcpFile("TiffcpBilevel13x9NoneFillOrder2", K::BlackIsZero, 13, 9, None, "-f lsb2msb -r 4").Rows(4),
        TiffcpFile("TiffcpBilevel13x9LzwFillOrder2", K::BlackIsZero, 13, 9, Lzw, "-c lzw -f lsb2msb -r 4").Rows(4),
        TiffcpFile("TiffcpPalette33x20PackBitsFillOrder2Big", K::Palette8, 33, 20, PackBits,
                   "-c packbits -f lsb2msb -B -r 6").Rows(6),
        TiffcpFile("TiffcpRgb17x12LzwFillOrder2", K::Rgb, 17, 12, Lzw, "-c lzw -f lsb2msb -r 5").Rows(5),
        // Pillow, from the raw raster. Its uncompressed bilevel files leave
        // out both SamplesPerPixel and BitsPerSample (one sample of one bit).
        PillowFile("PillowBilevel33x17None", K::BlackIsZero, 33, 17, None),
        PillowFile("PillowBilevel1001x23Lzw", K::BlackIsZero, 1001, 23, Lzw),
        PillowFile("PillowBilevel1001x23PackBits", K::BlackIsZero, 1001, 23, PackBits).Rows(5),
        PillowFile("PillowPalette33x37None", K::Palette8, 33, 37, None).Resolution(Inch, 72, 72),
        PillowFile("PillowPalette33x37Lzw", K::Palette8, 33, 37, Lzw).Rows(7),
        PillowFile("PillowPalette33x37PackBits", K::Palette8, 33, 37, PackBits),
        PillowFile("PillowRgb10x100None", K::Rgb, 10, 100, None).Resolution(Inch, 300, 300),
        PillowFile("PillowRgb10x100Lzw", K::Rgb, 10, 100, Lzw).Rows(7),
        PillowFile("PillowRgb10x100PackBits", K::Rgb, 10, 100, PackBits),
        PillowFile("PillowCmyk3x20None", K::Cmyk, 3, 20, None),
        PillowFile("PillowCmyk3x20Lzw", K::Cmyk, 3, 20, Lzw),
        PillowFile("PillowCmyk3x20PackBits", K::Cmyk, 3, 20, PackBits).Rows(3),
        // Deflate: libtiff's zlib streams, tiffcp's at several levels and
        // with differencing, Pillow's. (Both peers write 8; 32946, the older
        // number, is tried on builder-made files.)
        LibtiffFile("LibtiffRgb33x37Deflate7Rows", K::Rgb, 33, 37, Deflate).Rows(7),
        LibtiffFile("LibtiffRgb33x37DeflatePredictorBig", K::Rgb, 33, 37, Deflate).Rows(7).Big().Differencing(),
        LibtiffFile("LibtiffPalette8x33x12DeflateStripsBig", K::Palette8, 33, 12, Deflate, W::LibtiffStrips).Rows(5).Big(),
        LibtiffFile("LibtiffPalette4x33x20Deflate", K::Palette4, 33, 20, Deflate),
        LibtiffFile("LibtiffPalette1x1001x9DeflateOneStrip", K::Palette1, 1001, 9, Deflate).Rows(OneStrip),
        LibtiffFile("LibtiffCmyk33x15DeflatePredictor7Rows", K::Cmyk, 33, 15, Deflate).Rows(7).Differencing(),
        LibtiffFile("LibtiffWhiteIsZero1001x23DeflateBig", K::WhiteIsZero, 1001, 23, Deflate).Rows(7).Big(),
        TiffcpFile("TiffcpRgb33x37Deflate", K::Rgb, 33, 37, Deflate, "-c zip -r 3").Rows(7),
        TiffcpFile("TiffcpRgb33x37DeflatePredictorBig", K::Rgb, 33, 37, Deflate, "-c zip:2 -B").Rows(7).Differencing(),
        TiffcpFile("TiffcpRgb33x37DeflateLevel1", K::Rgb, 33, 37, Deflate, "-c zip:p1 -r 37").Rows(37),
        TiffcpFile("TiffcpRgb17x12DeflateFillOrder2", K::Rgb, 17, 12, Deflate, "-c zip -f lsb2msb -r 5").Rows(5),
        TiffcpFile("TiffcpBlackIsZero10x31DeflateLevel9", K::BlackIsZero, 10, 31, Deflate, "-c zip:p9 -r 4").Rows(31),
        PillowFile("PillowRgb10x100Deflate", K::Rgb, 10, 100, Deflate).Rows(7),
        PillowFile("PillowPalette33x37Deflate", K::Palette8, 33, 37, Deflate),
        PillowFile("PillowCmyk3x20Deflate", K::Cmyk, 3, 20, Deflate),
        PillowFile("PillowBilevel1001x23Deflate", K::BlackIsZero, 1001, 23, Deflate).Rows(5),
        // More strips than 16 bits' half: one row each.
        PillowFile("PillowRgb4x20000Lzw1Row", K::Rgb, 4, 20000, Lzw).Rows(1),
    };
}

}  // namespace

const std::vector<PeerRecipe>& TwinPeerFiles() {
    static const std::vector<PeerRecipe> twins = Twins();
    return twins;
}

const std::vector<PeerRecipe>& AcceptedPeerFiles() {
    static const std::vector<PeerRecipe> all = [] {
        std::vector<PeerRecipe> files = Twins();
        std::vector<PeerRecipe> others = Others();
        files.insert(files.end(), others.begin(), others.end());
        return files;
    }();
    return all;
}

}  // namespace peerread
