#include "tiff_builder.h"

#include <cstdio>

namespace {

uint32_t TypeSize(uint16_t type) {
    switch (type) {
        case TypeShort: return 2;
        case TypeLong: return 4;
        case TypeRational: return 8;
        default: return 1;
    }
}

}  // namespace

void TiffBuilder::Put16(std::vector<uint8_t>& out, uint32_t v) const {
    if (order_ == ByteOrder::Little) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    } else {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
}

void TiffBuilder::Put32(std::vector<uint8_t>& out, uint32_t v) const {
    if (order_ == ByteOrder::Little) {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    } else {
        Put16(out, v >> 16);
        Put16(out, v & 0xFFFF);
    }
}

TiffBuilder& TiffBuilder::Tag(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    Entry e{tag, type, 0, false, 0, {}};
    for (uint32_t v : values) {
        if (type == TypeShort) {
            Put16(e.Bytes, v);
        } else if (type == TypeLong || type == TypeRational) {
            Put32(e.Bytes, v);
        } else {
            e.Bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    e.Count = static_cast<uint32_t>(e.Bytes.size() / TypeSize(type));
    entries_.push_back(e);
    return *this;
}

TiffBuilder& TiffBuilder::RawTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
    entries_.push_back(Entry{tag, type, count, true, valueField, {}});
    return *this;
}

uint32_t TiffBuilder::AddData(const std::vector<uint8_t>& bytes) {
    uint32_t at = 8 + static_cast<uint32_t>(data_.size());
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return at;
}

TiffBuilder& TiffBuilder::Strips(const std::vector<std::vector<uint8_t>>& strips) {
    std::vector<uint32_t> offsets, counts;
    for (const auto& s : strips) {
        offsets.push_back(AddData(s));
        counts.push_back(static_cast<uint32_t>(s.size()));
    }
    Tag(TagStripOffsets, TypeLong, offsets);
    return Tag(TagStripByteCounts, TypeLong, counts);
}

TiffBuilder& TiffBuilder::Header(const std::string& mark, uint16_t version) {
    mark_ = mark;
    version_ = version;
    return *this;
}

TiffBuilder& TiffBuilder::IfdOffset(uint32_t offset) {
    hasIfdOffset_ = true;
    ifdOffset_ = offset;
    return *this;
}

TiffBuilder& TiffBuilder::Trailer(const std::vector<uint8_t>& bytes) {
    trailer_ = bytes;
    return *this;
}

std::vector<uint8_t> TiffBuilder::Build() const {
    std::vector<uint8_t> out;
    std::string mark = mark_.empty() ? (order_ == ByteOrder::Little ? "II" : "MM") : mark_;
    out.push_back(static_cast<uint8_t>(mark[0]));
    out.push_back(static_cast<uint8_t>(mark.size() > 1 ? mark[1] : 0));
    Put16(out, version_);
    size_t ifdOffsetAt = out.size();
    Put32(out, 0);
    out.insert(out.end(), data_.begin(), data_.end());

    // Values too long for their entries, in entry order.
    std::vector<uint32_t> valueFields;
    for (const Entry& e : entries_) {
        if (e.Raw) {
            valueFields.push_back(e.ValueField);
        } else if (e.Bytes.size() <= 4) {
            std::vector<uint8_t> field = e.Bytes;
            field.resize(4, 0);
            // Inline values keep file byte order; reassemble as the reader sees them.
            uint32_t v = 0;
            for (int i = 3; i >= 0; i--) v = (v << 8) | field[i];
            valueFields.push_back(v);  // little-endian bytes of the field, emitted raw below
        } else {
            valueFields.push_back(static_cast<uint32_t>(out.size()));
            out.insert(out.end(), e.Bytes.begin(), e.Bytes.end());
        }
    }

    uint32_t ifd = hasIfdOffset_ ? ifdOffset_ : static_cast<uint32_t>(out.size());
    std::vector<uint8_t> ifdOffsetBytes;
    Put32(ifdOffsetBytes, ifd);
    for (int i = 0; i < 4; i++) out[ifdOffsetAt + i] = ifdOffsetBytes[i];

    Put16(out, static_cast<uint32_t>(entries_.size()));
    for (size_t i = 0; i < entries_.size(); i++) {
        const Entry& e = entries_[i];
        Put16(out, e.Tag);
        Put16(out, e.Type);
        Put32(out, e.Count);
        bool inlineBytes = !e.Raw && e.Bytes.size() <= 4;
        if (inlineBytes) {
            for (int b = 0; b < 4; b++) out.push_back(static_cast<uint8_t>(valueFields[i] >> (8 * b)));
        } else {
            Put32(out, valueFields[i]);
        }
    }
    Put32(out, 0);
    out.insert(out.end(), trailer_.begin(), trailer_.end());
    return out;
}

std::string TiffBuilder::Write(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

TiffBuilder SimpleTiff(const SimpleImage& image, const std::vector<uint8_t>& strip, ByteOrder order) {
    TiffBuilder b(order);
    b.Tag(TagImageWidth, TypeLong, {image.Width});
    b.Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagBitsPerSample, TypeShort, image.Bits);
    b.Tag(TagCompression, TypeShort, {image.Compression});
    b.Tag(TagPhotometric, TypeShort, {image.Photometric});
    b.Strips({strip});
    b.Tag(TagSamplesPerPixel, TypeShort, {static_cast<uint32_t>(image.Bits.size())});
    b.Tag(TagRowsPerStrip, TypeLong, {image.Length});
    return b;
}
