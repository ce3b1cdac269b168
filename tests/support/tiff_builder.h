// Builds TIFF files for tests: any tag of any type with any count, in either
// byte order, values inline or at an offset, entries in the order added.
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

class TiffBuilder {
public:
    explicit TiffBuilder(ByteOrder order = ByteOrder::Little) : order_(order) {}

    // An entry whose values are encoded by type (BYTE/ASCII 1 byte, SHORT 2,
    // LONG 4, RATIONAL: pass numerator and denominator as two values, count
    // is halved). Values that do not fit 4 bytes go behind the strip data.
    TiffBuilder& Tag(uint16_t tag, uint16_t type, std::vector<uint32_t> values);
    // An entry with an explicit count and raw 4-byte value field, for counts
    // and offsets that do not match any values.
    TiffBuilder& RawTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField);
    // Bytes placed right after the header; returns their file offset.
    uint32_t AddData(const std::vector<uint8_t>& bytes);
    // One strip per piece: adds the data and the StripOffsets/StripByteCounts tags (LONG).
    TiffBuilder& Strips(const std::vector<std::vector<uint8_t>>& strips);
    // Overrides the header: byte-order mark, version and IFD offset.
    TiffBuilder& Header(const std::string& mark, uint16_t version);
    TiffBuilder& IfdOffset(uint32_t offset);
    // Bytes appended after the directory (a second IFD, say).
    TiffBuilder& Trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> Build() const;
    // Writes Build() to path; returns the path.
    std::string Write(const std::string& path) const;

    // Encodes a value in this builder's byte order.
    void Put16(std::vector<uint8_t>& out, uint32_t v) const;
    void Put32(std::vector<uint8_t>& out, uint32_t v) const;

private:
    struct Entry {
        uint16_t Tag;
        uint16_t Type;
        uint32_t Count;
        bool Raw;
        uint32_t ValueField;
        std::vector<uint8_t> Bytes;
    };
    ByteOrder order_;
    std::vector<Entry> entries_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> trailer_;
    std::string mark_;
    uint16_t version_ = 42;
    bool hasIfdOffset_ = false;
    uint32_t ifdOffset_ = 0;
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
