#include "tiff_builder.h"

#include <cstdio>

namespace {

uint32_t TypeSize(uint16_t type) {
    switch (type) {
        case TypeShort: return 2;
        case TypeLong: return 4;
        case TypeRational:
        case TypeLong8:
        case TypeSignedLong8:
        case TypeIfd8: return 8;
        case TypeSignedShort: return 2;
        case TypeSignedLong: return 4;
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

void TiffBuilder::Put64(std::vector<uint8_t>& out, uint64_t v) const {
    uint32_t low = static_cast<uint32_t>(v), high = static_cast<uint32_t>(v >> 32);
    Put32(out, order_ == ByteOrder::Little ? low : high);
    Put32(out, order_ == ByteOrder::Little ? high : low);
}

void TiffBuilder::PutOffset(std::vector<uint8_t>& out, uint64_t v) const {
    if (big_) {
        Put64(out, v);
    } else {
        Put32(out, static_cast<uint32_t>(v));
    }
}

TiffBuilder& TiffBuilder::Tag(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    return Tag64(tag, type, std::vector<uint64_t>(values.begin(), values.end()));
}

TiffBuilder& TiffBuilder::Tag64(uint16_t tag, uint16_t type, std::vector<uint64_t> values) {
    Entry e{tag, type, 0, false, 0, {}};
    uint32_t size = type == TypeRational ? 4 : TypeSize(type);
    for (uint64_t v : values) {
        if (size == 2) {
            Put16(e.Bytes, static_cast<uint32_t>(v));
        } else if (size == 4) {
            Put32(e.Bytes, static_cast<uint32_t>(v));
        } else if (size == 8) {
            Put64(e.Bytes, v);
        } else {
            e.Bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    e.Count = e.Bytes.size() / TypeSize(type);
    entries_.push_back(e);
    return *this;
}

TiffBuilder& TiffBuilder::RawTag(uint16_t tag, uint16_t type, uint64_t count, uint64_t valueField) {
    entries_.push_back(Entry{tag, type, count, true, valueField, {}});
    return *this;
}

uint32_t TiffBuilder::AddData(const std::vector<uint8_t>& bytes) {
    uint32_t at = HeaderSize() + static_cast<uint32_t>(data_.size());
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return at;
}

TiffBuilder& TiffBuilder::Strips(const std::vector<std::vector<uint8_t>>& strips) {
    std::vector<uint32_t> offsets, counts;
    for (const auto& s : strips) {
        offsets.push_back(AddData(s));
        counts.push_back(static_cast<uint32_t>(s.size()));
    }
    // BigTIFF writers give strip tables as LONG8.
    uint16_t type = big_ ? TypeLong8 : TypeLong;
    Tag(TagStripOffsets, type, offsets);
    return Tag(TagStripByteCounts, type, counts);
}

TiffBuilder& TiffBuilder::Header(const std::string& mark, uint16_t version) {
    mark_ = mark;
    version_ = version;
    return *this;
}

TiffBuilder& TiffBuilder::IfdOffset(uint64_t offset) {
    hasIfdOffset_ = true;
    ifdOffset_ = offset;
    return *this;
}

TiffBuilder& TiffBuilder::EntryCount(uint64_t count) {
    hasEntryCount_ = true;
    entryCount_ = count;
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
    uint16_t version = version_ == 42 && big_ ? 43 : version_;
    Put16(out, version);
    if (big_) {
        Put16(out, 8);  // offset size
        Put16(out, 0);
    }
    size_t ifdOffsetAt = out.size();
    PutOffset(out, 0);
    out.insert(out.end(), data_.begin(), data_.end());

    // Values too long for their entries' fields, in entry order.
    const size_t fieldSize = big_ ? 8 : 4;
    std::vector<uint64_t> valueAt(entries_.size(), 0);
    for (size_t i = 0; i < entries_.size(); i++) {
        const Entry& e = entries_[i];
        if (!e.Raw && e.Bytes.size() > fieldSize) {
            valueAt[i] = out.size();
            out.insert(out.end(), e.Bytes.begin(), e.Bytes.end());
        }
    }

    uint64_t ifd = hasIfdOffset_ ? ifdOffset_ : out.size();
    std::vector<uint8_t> ifdOffsetBytes;
    PutOffset(ifdOffsetBytes, ifd);
    for (size_t i = 0; i < ifdOffsetBytes.size(); i++) out[ifdOffsetAt + i] = ifdOffsetBytes[i];

    uint64_t count = hasEntryCount_ ? entryCount_ : entries_.size();
    if (big_) {
        Put64(out, count);
    } else {
        Put16(out, static_cast<uint32_t>(count));
    }
    for (size_t i = 0; i < entries_.size(); i++) {
        const Entry& e = entries_[i];
        Put16(out, e.Tag);
        Put16(out, e.Type);
        PutOffset(out, e.Count);
        if (e.Raw) {
            PutOffset(out, e.ValueField);
        } else if (e.Bytes.size() <= fieldSize) {
            // Inline values keep the file's byte order: their bytes as encoded.
            std::vector<uint8_t> field = e.Bytes;
            field.resize(fieldSize, 0);
            out.insert(out.end(), field.begin(), field.end());
        } else {
            PutOffset(out, valueAt[i]);
        }
    }
    PutOffset(out, 0);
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
