// Builds TIFF files for tests: any tag of any type with any count, in either
// byte order and either layout (classic, or BigTIFF with its 16-byte header,
// 20-byte entries and 8-byte counts and offsets), values inline or at an
// offset, entries in the order added.
//
//   TiffBuilder b(ByteOrder::Big);
//   uint32_t at = b.AddData(pixels);
//   b.Tag(TagImageWidth, TypeLong, {width}).Tag(TagStripOffsets, TypeLong, {at});
//   std::vector<uint8_t> file = b.Build();
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tiff_vocabulary.h"

enum class ByteOrder { Little, Big };
enum class TiffLayout { Classic, Big };

class TiffBuilder {
public:
    explicit TiffBuilder(ByteOrder order = ByteOrder::Little, TiffLayout layout = TiffLayout::Classic)
        : order_(order), big_(layout == TiffLayout::Big) {}

    // An entry whose values are encoded by type (BYTE/ASCII 1 byte, SHORT 2,
    // LONG 4, the 8-byte types 8, RATIONAL: pass numerator and denominator as
    // two values, count is halved). Values that do not fit the value field
    // (4 bytes, 8 in BigTIFF) go behind the strip data.
    TiffBuilder& Tag(uint16_t tag, uint16_t type, std::vector<uint32_t> values);
    TiffBuilder& Tag64(uint16_t tag, uint16_t type, std::vector<uint64_t> values);
    // An entry with an explicit count and raw value field, for counts and
    // offsets that do not match any values (truncated to 32 bits in a
    // classic file).
    TiffBuilder& RawTag(uint16_t tag, uint16_t type, uint64_t count, uint64_t valueField);
    // Bytes placed right after the header; returns their file offset.
    uint32_t AddData(const std::vector<uint8_t>& bytes);
    // One strip per piece: adds the data and the StripOffsets/StripByteCounts tags
    // (LONG, LONG8 in BigTIFF).
    TiffBuilder& Strips(const std::vector<std::vector<uint8_t>>& strips);
    // Overrides the header: byte-order mark, version and IFD offset.
    TiffBuilder& Header(const std::string& mark, uint16_t version);
    TiffBuilder& IfdOffset(uint64_t offset);
    // Overrides the entry count written before the entries.
    TiffBuilder& EntryCount(uint64_t count);
    // Bytes appended after the directory (a second IFD, say).
    TiffBuilder& Trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> Build() const;
    // Writes Build() to path; returns the path.
    std::string Write(const std::string& path) const;

    // Encodes a value in this builder's byte order.
    void Put16(std::vector<uint8_t>& out, uint32_t v) const;
    void Put32(std::vector<uint8_t>& out, uint32_t v) const;
    void Put64(std::vector<uint8_t>& out, uint64_t v) const;
    // Size of the header: 8, or 16 in BigTIFF.
    uint32_t HeaderSize() const { return big_ ? 16 : 8; }

private:
    struct Entry {
        uint16_t Tag;
        uint16_t Type;
        uint64_t Count;
        bool Raw;
        uint64_t ValueField;
        std::vector<uint8_t> Bytes;
    };
    void PutOffset(std::vector<uint8_t>& out, uint64_t v) const;
    ByteOrder order_;
    bool big_;
    std::vector<Entry> entries_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> trailer_;
    std::string mark_;
    uint16_t version_ = 42;
    bool hasIfdOffset_ = false;
    uint64_t ifdOffset_ = 0;
    bool hasEntryCount_ = false;
    uint64_t entryCount_ = 0;
};

// A minimal valid uncompressed image for tests that vary one tag: width,
// length, photometric, bits, samples, one strip holding data.
struct SimpleImage {
    uint32_t Width = 4;
    uint32_t Length = 2;
    uint16_t Photometric = 1;
    std::vector<uint32_t> Bits = {1};
    uint16_t Compression = 1;
};
TiffBuilder SimpleTiff(const SimpleImage& image, const std::vector<uint8_t>& strip,
                       ByteOrder order = ByteOrder::Little);
