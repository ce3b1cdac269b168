#include "library_probe.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "host_os.h"
#include "tiff_query.h"
#include "vortiff.h"

namespace {

struct Entry {
    uint16_t Tag;
    uint16_t Type;  // 3 SHORT, 4 LONG
    std::vector<uint32_t> Values;
};

const uint32_t kChunkBytes = 16 * 16 * 8;  // a 16 x 16 tile of 64-bit pixels at most

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void AddShort(std::vector<Entry>& entries, uint16_t tag, uint32_t value) {
    if (value != kTagNotGiven) entries.push_back({tag, 3, {value}});
}

// A colour map of 2^bits entries for a palette probe (none past 16 bits).
void AddColourMap(std::vector<Entry>& entries, const ProbeImage& p) {
    if (p.Photometric != 3 || p.BitsPerSample.empty() || p.BitsPerSample[0] > 16) return;
    entries.push_back({320, 3, std::vector<uint32_t>(3u << p.BitsPerSample[0], 0)});
}

// Chunks in the tables: each of separate planes has its own.
uint32_t TableChunks(const ProbeImage& p) {
    const bool planes = p.Planar == 2 && p.SamplesPerPixel != kTagNotGiven && p.SamplesPerPixel > 1;
    return planes ? p.Chunks * p.SamplesPerPixel : p.Chunks;
}

std::vector<Entry> ProbeEntries(const ProbeImage& p, uint32_t dataAt) {
    std::vector<Entry> entries;
    AddShort(entries, 256, p.Width);
    AddShort(entries, 257, p.Height);
    if (!p.BitsPerSample.empty()) entries.push_back({258, 3, p.BitsPerSample});
    AddShort(entries, 259, p.Compression);
    AddShort(entries, 262, p.Photometric);
    AddShort(entries, 274, p.Orientation);
    AddShort(entries, 277, p.SamplesPerPixel);
    AddShort(entries, 278, p.RowsPerStrip);
    AddShort(entries, 284, p.Planar);
    AddColourMap(entries, p);
    if (!p.ExtraSamples.empty()) entries.push_back({338, 3, p.ExtraSamples});
    AddShort(entries, 339, p.SampleFormat);
    std::vector<uint32_t> offsets, counts;
    for (uint32_t i = 0; i < TableChunks(p); ++i) {
        offsets.push_back(dataAt + i * kChunkBytes);
        counts.push_back(kChunkBytes);
    }
    if (p.Tiled) {
        if (p.TileWidthGiven) AddShort(entries, 322, 16);
        if (p.TileLengthGiven) AddShort(entries, 323, 16);
    }
    if (p.TablesGiven) {
        entries.push_back({static_cast<uint16_t>(p.Tiled ? 324 : 273), 4, offsets});
        entries.push_back({static_cast<uint16_t>(p.Tiled ? 325 : 279), 4, counts});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Tag < b.Tag; });
    return entries;
}

// A little-endian file: header, the chunks' bytes (zeros), the directory,
// then the values too long for their entries.
std::vector<uint8_t> ProbeBytes(const ProbeImage& p) {
    const uint32_t dataAt = 8;
    const uint32_t directoryAt = dataAt + TableChunks(p) * kChunkBytes;
    std::vector<Entry> entries = ProbeEntries(p, dataAt);
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    Put32(out, directoryAt);
    out.resize(directoryAt, 0);
    uint32_t valuesAt = directoryAt + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    std::vector<uint8_t> values;
    Put16(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        const uint32_t size = e.Type == 3 ? 2 : 4;
        std::vector<uint8_t> bytes;
        for (uint32_t v : e.Values) size == 2 ? Put16(bytes, v) : Put32(bytes, v);
        Put16(out, e.Tag);
        Put16(out, e.Type);
        Put32(out, static_cast<uint32_t>(e.Values.size()));
        if (bytes.size() <= 4) {
            bytes.resize(4, 0);
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            Put32(out, valuesAt + static_cast<uint32_t>(values.size()));
            values.insert(values.end(), bytes.begin(), bytes.end());
        }
    }
    Put32(out, 0);
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// A name of its own in the temporary folder, created only if it is new.
std::string WriteProbeFile(const std::vector<uint8_t>& bytes) {
    const std::string folder = TempFolder();
    if (folder.empty()) return "";
    static std::mt19937 pick(std::random_device{}());
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = folder + "vortiff-probe-" + std::to_string(pick()) + ".tif";
        std::FILE* file = CreateNewFile(name);
        if (file == nullptr) continue;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (std::fclose(file) == 0 && written) return name;
        std::remove(name.c_str());
        return "";
    }
    return "";
}

}  // namespace

uint32_t AskLibrary(const ProbeImage& image) {
    const std::string name = WriteProbeFile(ProbeBytes(image));
    if (name.empty()) return kProbeFailed;
    const TiffFacts facts = QueryTiff(name, 1);
    std::remove(name.c_str());
    return facts.Status;
}
