#include "tiff_tags.h"

#include <cstdio>
#include <set>

#include "host_os.h"

namespace {

const uint32_t kEntryBytes = 12;

struct TagFile {
    std::FILE* File = nullptr;
    bool BigEndian = false;
};

bool ReadAt(const TagFile& f, uint64_t offset, uint8_t* out, size_t count) {
    return SeekFile(f.File, offset) && std::fread(out, 1, count, f.File) == count;
}

uint32_t Word(const TagFile& f, const uint8_t* p) {
    return f.BigEndian ? static_cast<uint32_t>((p[0] << 8) | p[1]) : static_cast<uint32_t>(p[0] | (p[1] << 8));
}

uint32_t Long(const TagFile& f, const uint8_t* p) {
    return f.BigEndian ? (Word(f, p) << 16) | Word(f, p + 2) : Word(f, p) | (Word(f, p + 2) << 16);
}

// The values of one BYTE, SHORT or LONG entry, at most `most` of them; other
// types give none.
std::vector<uint32_t> EntryValues(const TagFile& f, const uint8_t* entry, uint32_t most) {
    const uint32_t type = Word(f, entry + 2);
    const uint32_t size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    const uint32_t count = Long(f, entry + 4);
    std::vector<uint32_t> values;
    if (size == 0 || count == 0) return values;
    const uint32_t wanted = count < most ? count : most;
    std::vector<uint8_t> bytes(static_cast<size_t>(wanted) * size);
    if (static_cast<uint64_t>(count) * size <= 4) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = entry[8 + i];
    } else if (!ReadAt(f, Long(f, entry + 8), bytes.data(), bytes.size())) {
        return values;
    }
    for (uint32_t i = 0; i < wanted; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * size;
        values.push_back(size == 1 ? p[0] : size == 2 ? Word(f, p) : Long(f, p));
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
        case 273: tags->StripCount = Long(f, entry + 4); break;
        case 274: tags->Orientation = FirstValue(f, entry, 1); break;
        case 277: tags->SamplesPerPixel = FirstValue(f, entry, kTagNotGiven); break;
        case 278: tags->RowsPerStrip = FirstValue(f, entry, kTagNotGiven); break;
        case 279: tags->FirstStripBytes = FirstValue(f, entry, kTagNotGiven); break;
        case 284: tags->Planar = FirstValue(f, entry, 1); break;
        case 322:  // TileWidth
        case 323:  // TileLength
        case 324:  // TileOffsets
        case 325: tags->Tiled = true; break;  // TileByteCounts
        case 338: tags->ExtraSamples = EntryValues(f, entry, 16); break;
        case 339: tags->SampleFormat = FirstValue(f, entry, 1); break;
        default: break;
    }
}

// Reads the directory at offset into tags; false when it cannot be read.
bool ReadDirectory(const TagFile& f, uint32_t offset, TiffTags* tags) {
    uint8_t countBytes[2];
    if (!ReadAt(f, offset, countBytes, 2)) return false;
    const uint32_t count = Word(f, countBytes);
    std::vector<uint8_t> entries(static_cast<size_t>(count) * kEntryBytes);
    if (!ReadAt(f, offset + 2ull, entries.data(), entries.size())) return false;
    for (uint32_t i = 0; i < count; ++i) TakeEntry(f, entries.data() + static_cast<size_t>(i) * kEntryBytes, tags);
    return true;
}

// Follows the chain of directories from the first one, counting them.
void CountImages(const TagFile& f, uint32_t first, TiffTags* tags) {
    std::set<uint32_t> seen;
    uint32_t offset = first;
    while (offset != 0) {
        if (tags->ImageCount == kMostImages || !seen.insert(offset).second) {
            tags->ImageCountCut = true;
            return;
        }
        uint8_t bytes[4];
        if (!ReadAt(f, offset, bytes, 2)) {
            tags->ImageCountCut = true;
            return;
        }
        const uint64_t next = offset + 2ull + static_cast<uint64_t>(Word(f, bytes)) * kEntryBytes;
        tags->ImageCount += 1;
        if (!ReadAt(f, next, bytes, 4)) {
            tags->ImageCountCut = true;
            return;
        }
        offset = Long(f, bytes);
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
    uint8_t head[8] = {};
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
        if (!tags.BigTiff) {
            const uint32_t first = Long(f, head + 4);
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
