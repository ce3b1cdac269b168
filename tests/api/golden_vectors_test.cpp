// Compressed streams from outside the project, byte for byte: the PackBits
// example of the TIFF 6.0 document (Apple's note on PackBits gives the
// same bytes), and LZW strips that libtiff's encoder (`tiffcp -c lzw`, one
// strip) made from the inputs below. Whole-file reads must decode them to
// those inputs, in either byte order, and the LZW store must write exactly
// those strips. src/read/lzw_format.md works through the first LZW vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "api_binding.h"
#include "compressed_tiff.h"
#include "packbits_encoder.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"

namespace {

TestImage Palette8(uint32_t width, uint32_t length, ByteOrder order) {
    TestImage image;
    image.Width = width;
    image.Length = length;
    image.Order = order;
    return image;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Input n of the classic C library's example generator, one byte a step.
std::vector<uint8_t> GeneratorBytes(size_t n) {
    std::vector<uint8_t> bytes;
    uint32_t x = 1;
    for (size_t i = 0; i < n; i++) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        bytes.push_back(static_cast<uint8_t>(x >> 16));
    }
    return bytes;
}

std::vector<uint8_t> Ascending(size_t n) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; i++) bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
}

std::vector<uint8_t> Modulo251(size_t n) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; i++) bytes.push_back(static_cast<uint8_t>(i % 251));
    return bytes;
}

struct LzwVector {
    std::string Name;
    std::vector<uint8_t> Input;   // one row of an 8-bit palette image
    std::vector<uint8_t> Strip;   // libtiff's strip; empty where only its size and CRC are kept
    size_t StripSize;
    uint32_t StripCrc;
};

std::vector<LzwVector> LzwVectors() {
    return {
        // Clear, 'A', 'B', 258 "AB", 260 "ABA" (the code the table is about
        // to receive), End: six 9-bit codes.
        {"AbababaSixNineBitCodes", Text("ABABABA"), FromHex("80104850282404"), 7, 0},
        // 251 literals, then codes of pairs: the 255th code after Clear is
        // the first of 10 bits, one code before the table reaches 512.
        {"Modulo251WidensAtTheEarlyChange", Modulo251(300),
         FromHex("800000202018100a0603820120a058301a0e078402212098502a160b860321a0"
                 "d8703a1e0f8804222118904a26138a0522a158b05a2e178c06232198d06a361b"
                 "8e0723a1d8f07a3e1f9008242219108a4623920924a259309a4e27940a252299"
                 "50aa562b960b25a2d970ba5e2f980c26231990ca66339a0d26a359b0da6e379c"
                 "0e272399d0ea763b9e0f27a3d9f0fa7e3fa01028241a110a8643a21128a45a31"
                 "1a8e47a41229249a512a964ba61329a4da713a9e4fa8142a251a914aa653aa15"
                 "2aa55ab15aae57ac162b259ad16ab65bae172ba5daf17abe5fb0182c261b118a"
                 "c663b2192ca65b319ace67b41a2d269b51aad66bb61b2da6db71bade6fb81c2e"
                 "271b91cae673ba1d2ea75bb1daee77bc1e2f279bd1eaf67bbe1f2fa814120c84"
                 "2148621c882248a22c8c2348e23c902449224c942549625c98060808"),
         316, 0},
        // 254 literals: the table reaches 512 with the last of them, so
        // End is the first code of 10 bits.
        {"EndAfterTheLastCodeTakesTheWiderWidth", Ascending(254), {}, 289, 0x5C9AA54Eu},
        // Noise: codes of 9 to 12 bits, and at code 3,837 a Clear in 12 bits
        // as the next code reaches 4,094.
        {"GeneratorNoiseFillsTheTableAndClears", GeneratorBytes(5000), {}, 6729, 0x6E72F1ACu},
    };
}

// The strip a mode-1 store writes for one row of input (the store's rows
// of up to 8,192 bytes make one strip).
std::vector<uint8_t> StoredLzwStrip(const std::string& name, const std::vector<uint8_t>& input) {
    StoreBitmap b = MakeStoreBitmap(8, static_cast<int32_t>(input.size()), 1, 7, true);
    std::copy(input.begin(), input.end(), b.TopRow(0));
    std::string path = TempPath(name + "-stored.tif");
    EXPECT_EQ(0u, Api().Store(path.c_str(), 1, TIFFExtraInfo{}, b.Header.data(), b.Bits.data(), nullptr));
    std::vector<uint8_t> file = ReadWholeFile(path);
    FileEntry offsets = FindEntry(file, TagStripOffsets);
    FileEntry counts = FindEntry(file, TagStripByteCounts);
    if (!offsets.Found || !counts.Found || offsets.Count != 1 || offsets.Value + counts.Value > file.size()) {
        ADD_FAILURE() << name << ": not one strip within the file";
        return {};
    }
    return std::vector<uint8_t>(file.begin() + offsets.Value, file.begin() + offsets.Value + counts.Value);
}

}  // namespace

TEST(GoldenVectors, PackBitsExampleOfTheTiff6DocumentDecodes) {
    const std::vector<uint8_t> packed = FromHex("feaa028000" "2afdaa0380" "002a22f7aa");
    const std::vector<uint8_t> unpacked =
        FromHex("aaaaaa80002aaaaaaaaa80002a22" "aaaaaaaaaaaaaaaaaaaa");
    ASSERT_EQ(24u, unpacked.size());
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        SCOPED_TRACE(order == ByteOrder::Little ? "II" : "MM");
        ExpectStripsDecode("golden-packbits-row", Palette8(24, 1, order), CompressionPackBits, {packed}, unpacked,
                           StatusOk, 1);
        // Two rows of 12: the literal run 80 00 2A 22 crosses the rows' border.
        ExpectStripsDecode("golden-packbits-rows", Palette8(12, 2, order), CompressionPackBits, {packed}, unpacked,
                           StatusOk, 2);
    }
    // The round trips' own encoder makes the same choices.
    EXPECT_EQ(packed, PackBitsEncode(unpacked));
}

TEST(GoldenVectors, LibtiffLzwStripsDecodeAndTheStoreWritesThemByteForByte) {
    for (const LzwVector& v : LzwVectors()) {
        SCOPED_TRACE(v.Name);
        std::vector<uint8_t> stored = StoredLzwStrip(v.Name, v.Input);
        EXPECT_EQ(v.StripSize, stored.size());
        if (v.Strip.empty()) {
            EXPECT_EQ(v.StripCrc, Crc32(stored));
        } else {
            ASSERT_EQ(v.StripSize, v.Strip.size());
            EXPECT_EQ(v.Strip, stored);
        }
        // The long vector is read through the stored strip, which matched it.
        const std::vector<uint8_t>& strip = v.Strip.empty() ? stored : v.Strip;
        const uint32_t width = static_cast<uint32_t>(v.Input.size());
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            ExpectStripsDecode("golden-" + v.Name, Palette8(width, 1, order), CompressionLzw, {strip}, v.Input,
                               StatusOk, 1);
        }
    }
}
