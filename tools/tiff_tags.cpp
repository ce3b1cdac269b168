#include "tiff_tags.h"

#include <cstdio>
#include <set>

#include "host_os.h"

namespace {

struct TagFile {
    std::FILE* File = nullptr;
    bool BigEndian = false;
    bool BigTiff = false;  // 8-byte counts and offsets, 20-byte entries
};

uint32_t EntryBytes(const TagFile& f) { return f.BigTiff ? 20 : 12; }

bool ReadAt(const TagFile& f, uint64_t offset, uint8_t* out, size_t count) {
    return SeekFile(f.File, offset) && std::fread(out, 1, count, f.File) == count;
}

uint32_t Word(const TagFile& f, const uint8_t* p) {
    return f.BigEndian ? static_cast<uint32_t>((p[0] << 8) | p[1]) : static_cast<uint32_t>(p[0] | (p[1] << 8));
}

uint32_t Long(const TagFile& f, const uint8_t* p) {
    return f.BigEndian ? (Word(f, p) << 16) | Word(f, p + 2) : Word(f, p) | (Word(f, p + 2) << 16);
}

uint64_t Long8(const TagFile& f, const uint8_t* p) {
    const uint64_t first = Long(f, p), second = Long(f, p + 4);
    return f.BigEndian ? (first << 32) | second : (second << 32) | first;
}

// An entry's count and the offset its value field holds: 4 bytes each in a
// classic file, 8 in BigTIFF.
uint64_t EntryCount(const TagFile& f, const uint8_t* entry) { return f.BigTiff ? Long8(f, entry + 4) : Long(f, entry + 4); }
const uint8_t* ValueField(const TagFile& f, const uint8_t* entry) { return entry + (f.BigTiff ? 12 : 8); }
uint64_t ValueOffset(const TagFile& f, const uint8_t* entry) {
    return f.BigTiff ? Long8(f, ValueField(f, entry)) : Long(f, ValueField(f, entry));
}

// A value past 32 bits (a LONG8) as the largest the tool's fields hold.
uint32_t Narrow(uint64_t v) { return v < kTagNotGiven ? static_cast<uint32_t>(v) : kTagNotGiven - 1; }

// The values of one BYTE, SHORT, LONG or LONG8 entry, at most `most` of
// them; other types give none.
std::vector<uint32_t> EntryValues(const TagFile& f, const uint8_t* entry, uint32_t most) {
    const uint32_t type = Word(f, entry + 2);
    const uint32_t size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
    const uint64_t count = EntryCount(f, entry);
    std::vector<uint32_t> values;
    if (size == 0 || count == 0) return values;
    const uint32_t wanted = count < most ? static_cast<uint32_t>(count) : most;
    std::vector<uint8_t> bytes(static_cast<size_t>(wanted) * size);
    const uint64_t inEntry = f.BigTiff ? 8 : 4;
    if (count <= inEntry / size) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = ValueField(f, entry)[i];
    } else if (!ReadAt(f, ValueOffset(f, entry), bytes.data(), bytes.size())) {
        return values;
    }
    for (uint32_t i = 0; i < wanted; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * size;
        values.push_back(size == 1 ? p[0] : size == 2 ? Word(f, p) : size == 4 ? Long(f, p) : Narrow(Long8(f, p)));
    }
    return values;
}

uint32_t FirstValue(const TagFile& f, const uint8_t* entry, uint32_t otherwise) {
    const std::vector<uint32_t> values = EntryValues(f, entry, 1);
    return values.empty() ? otherwise : values[0];
}

void TakeEntry(const TagFile& f, const uint8_t* entry, TiffTags* tags) {
    switch (Word(f, entry)) {
        case 256: tags->Width = FirstValue(f, entry, kTagNotGiven); break;
        case 257: tags->Height = FirstValue(f, entry, kTagNotGiven); break;
        case 258: tags->BitsPerSample = EntryValues(f, entry, 16); break;
        case 259: tags->Compression = FirstValue(f, entry, 1); break;
        case 262: tags->Photometric = FirstValue(f, entry, kTagNotGiven); break;
        case 273: tags->StripCount = Narrow(EntryCount(f, entry)); break;
        case 274: tags->Orientation = FirstValue(f, entry, 1); break;
        case 277: tags->SamplesPerPixel = FirstValue(f, entry, kTagNotGiven); break;
        case 278: tags->RowsPerStrip = FirstValue(f, entry, kTagNotGiven); break;
        case 279: tags->FirstStripBytes = FirstValue(f, entry, kTagNotGiven); break;
        case 284: tags->Planar = FirstValue(f, entry, 1); break;
        case 322:
            tags->Tiled = true;
            tags->TileWidth = FirstValue(f, entry, kTagNotGiven);
            break;
        case 323:
            tags->Tiled = true;
            tags->TileLength = FirstValue(f, entry, kTagNotGiven);
            break;
        case 324:  // TileOffsets
            tags->Tiled = true;
            tags->TileCount = Narrow(EntryCount(f, entry));
            break;
        case 325: tags->Tiled = true; break;  // TileByteCounts
        case 338: tags->ExtraSamples = EntryValues(f, entry, 16); break;
        case 339: tags->SampleFormat = FirstValue(f, entry, 1); break;
        default: break;
    }
}

// Reads the directory at offset into tags; false when it cannot be read.
bool ReadDirectory(const TagFile& f, uint64_t offset, TiffTags* tags) {
    uint8_t countBytes[8];
    if (!ReadAt(f, offset, countBytes, f.BigTiff ? 8 : 2)) return false;
    const uint64_t count = f.BigTiff ? Long8(f, countBytes) : Word(f, countBytes);
    const uint64_t size = count * EntryBytes(f);
    if (count > (1u << 20)) return false;  // no directory of the files read is this large
    std::vector<uint8_t> entries(static_cast<size_t>(size));
    if (!ReadAt(f, offset + (f.BigTiff ? 8 : 2), entries.data(), entries.size())) return false;
    for (uint64_t i = 0; i < count; ++i) TakeEntry(f, entries.data() + static_cast<size_t>(i) * EntryBytes(f), tags);
    return true;
}

// Follows the chain of directories from the first one, counting them.
void CountImages(const TagFile& f, uint64_t first, TiffTags* tags) {
    std::set<uint64_t> seen;
    uint64_t offset = first;
    while (offset != 0) {
        if (tags->ImageCount == kMostImages || !seen.insert(offset).second) {
            tags->ImageCountCut = true;
            return;
        }
        uint8_t bytes[8];
        if (!ReadAt(f, offset, bytes, f.BigTiff ? 8 : 2)) {
            tags->ImageCountCut = true;
            return;
        }
        const uint64_t count = f.BigTiff ? Long8(f, bytes) : Word(f, bytes);
        if (count > (1u << 20)) {
            tags->ImageCountCut = true;
            return;
        }
        const uint64_t next = offset + (f.BigTiff ? 8 : 2) + count * EntryBytes(f);
        tags->ImageCount += 1;
        if (!ReadAt(f, next, bytes, f.BigTiff ? 8 : 4)) {
            tags->ImageCountCut = true;
            return;
        }
        offset = f.BigTiff ? Long8(f, bytes) : Long(f, bytes);
    }
}

std::string DescribeOtherFile(const uint8_t* head, size_t size) {
    struct Magic {
        const char* Bytes;
        size_t Size;
        const char* Kind;
    };
    const Magic kMagics[] = {{"BM", 2, "a BMP file"},          {"\x89PNG", 4, "a PNG file"},
                             {"\xFF\xD8\xFF", 3, "a JPEG file"}, {"GIF8", 4, "a GIF file"},
                             {"%PDF", 4, "a PDF file"}};
    for (const Magic& magic : kMagics) {
        bool same = size >= magic.Size;
        for (size_t i = 0; same && i < magic.Size; ++i) same = head[i] == static_cast<uint8_t>(magic.Bytes[i]);
        if (same) return std::string("not a TIFF file: it looks like ") + magic.Kind;
    }
    return "not a TIFF file: it does not start with \"II\" or \"MM\" and the number 42";
}

}  // namespace

TiffTags ReadTiffTags(const std::string& path) {
    TiffTags tags;
    TagFile f;
    f.File = std::fopen(path.c_str(), "rb");
    if (f.File == nullptr) return tags;
    uint8_t head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, f.File);
    const bool order = got >= 4 && ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'));
    f.BigEndian = head[0] == 'M';
    const uint32_t version = order ? Word(f, head + 2) : 0;
    if (version != 42 && version != 43) {
        tags.NotTiff = got < 8 ? "too short for a TIFF file" : DescribeOtherFile(head, got);
        if (got >= 8 && order) tags.NotTiff = "not a TIFF file: its header gives version " + std::to_string(version);
    } else if (got < 8) {
        tags.NotTiff = "too short for a TIFF file";
    } else {
        tags.BigEndian = f.BigEndian;
        tags.BigTiff = version == 43;
        f.BigTiff = tags.BigTiff;
        // A BigTIFF header goes on with its offset size (8), a zero and an
        // 8-byte offset.
        const bool headerRead = !f.BigTiff || (got == sizeof head && Word(f, head + 4) == 8 && Word(f, head + 6) == 0);
        if (headerRead) {
            const uint64_t first = f.BigTiff ? Long8(f, head + 8) : Long(f, head + 4);
            tags.DirectoryRead = ReadDirectory(f, first, &tags);
            CountImages(f, first, &tags);
        }
    }
    std::fclose(f.File);
    return tags;
}

uint32_t SampleCount(const TiffTags& tags) {
    if (tags.SamplesPerPixel != kTagNotGiven) return tags.SamplesPerPixel;
    return static_cast<uint32_t>(tags.BitsPerSample.size());
}
