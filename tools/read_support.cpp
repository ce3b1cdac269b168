#include "read_support.h"

#include <vector>

#include "library_probe.h"

namespace {

struct Named {
    uint32_t Value;
    const char* Name;
};

// The order in which the compressions read are listed.
const Named kCompressions[] = {
    {1, "uncompressed"},      {32773, "PackBits"},       {5, "LZW"},
    {8, "Deflate"},           {32946, "Deflate"},        {2, "CCITT modified Huffman (RLE)"},
    {3, "CCITT Group 3 fax"}, {4, "CCITT Group 4 fax"},  {6, "old-style JPEG"},
    {7, "JPEG"},              {34712, "JPEG 2000"},      {34887, "LERC"},
    {34925, "LZMA"},          {50000, "Zstandard"},      {50001, "WebP"},
    {50002, "JPEG XL"},       {32809, "ThunderScan"},    {34676, "SGI LogLuv"},
    {34677, "SGI LogLuv 24"},
};

const Named kOrientations[] = {
    {1, "rows from the top, columns from the left"}, {2, "mirrored left to right"},
    {3, "turned by 180 degrees"},                    {4, "mirrored top to bottom"},
    {5, "mirrored along the diagonal"},              {6, "turned by 90 degrees clockwise"},
    {7, "mirrored along the other diagonal"},        {8, "turned by 90 degrees anticlockwise"},
};

const Named kPlanarConfigurations[] = {{1, "interleaved samples"}, {2, "separate planes"}};

template <size_t N>
const char* FindName(const Named (&table)[N], uint32_t value) {
    for (const Named& entry : table) {
        if (entry.Value == value) return entry.Name;
    }
    return nullptr;
}

bool Read(const ProbeImage& probe) { return AskLibrary(probe) == 0; }

// "a", "a and b", "a, b and c" (or "or" for the last).
std::string JoinWords(const std::vector<std::string>& words, const char* last = " and ") {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? last : ", ";
        out += words[i];
    }
    return out;
}

// "only 1 (a) is", "only 1 (a) and 2 (b) are".
template <size_t N>
std::string OnlyText(const Named (&table)[N], const std::vector<uint32_t>& values) {
    std::vector<std::string> words;
    for (uint32_t v : values) words.push_back(std::to_string(v) + " (" + FindName(table, v) + ")");
    if (words.empty()) return "none is";
    return "only " + JoinWords(words) + (words.size() == 1 ? " is" : " are");
}

struct Family {
    const char* Name;
    uint32_t Photometric;
    uint32_t Samples;
};

const Family kFamilies[] = {{"greyscale", 1, 1}, {"palette", 3, 1}, {"RGB", 2, 3}, {"CMYK", 5, 4}};
const uint32_t kSampleBits[] = {1, 2, 4, 8, 12, 16, 32};

// The bits per sample the library reads of a family, with one extra
// sample (alpha) or without.
std::vector<uint32_t> BitsRead(const Family& family, bool alpha) {
    std::vector<uint32_t> read;
    for (uint32_t bits : kSampleBits) {
        ProbeImage probe;
        probe.Photometric = family.Photometric;
        probe.SamplesPerPixel = family.Samples + (alpha ? 1 : 0);
        probe.BitsPerSample.assign(probe.SamplesPerPixel, bits);
        if (alpha) probe.ExtraSamples = {2};
        if (Read(probe)) read.push_back(bits);
    }
    return read;
}

std::string NumbersText(const std::vector<uint32_t>& numbers, const char* each) {
    std::vector<std::string> words;
    for (uint32_t n : numbers) words.push_back(std::to_string(n) + each);
    return JoinWords(words, " or ");
}

// Families with the same bits, named together: "RGB and CMYK (8 or 16 bits
// per sample)"; a family's 1-bit greyscale is "bilevel".
std::vector<std::string> PlainKinds() {
    std::vector<std::string> items;
    std::vector<std::vector<uint32_t>> lists;
    for (const Family& f : kFamilies) lists.push_back(BitsRead(f, false));
    if (!lists[0].empty() && lists[0][0] == 1) {
        items.push_back("bilevel");
        lists[0].erase(lists[0].begin());
    }
    std::vector<bool> named(lists.size(), false);
    for (size_t i = 0; i < lists.size(); ++i) {
        if (named[i] || lists[i].empty()) continue;
        std::vector<std::string> names;
        bool multi = false;
        for (size_t j = i; j < lists.size(); ++j) {
            if (named[j] || lists[j] != lists[i]) continue;
            named[j] = true;
            names.push_back(kFamilies[j].Name);
            multi = multi || kFamilies[j].Samples > 1;
        }
        items.push_back(JoinWords(names) + " (" + NumbersText(lists[i], "") + (multi ? " bits per sample)" : " bits)"));
    }
    return items;
}

// "8- or 16-bit greyscale, RGB and CMYK with extra samples such as alpha (dropped)".
std::vector<std::string> KindsWithExtras() {
    std::vector<std::string> items;
    std::vector<std::vector<uint32_t>> lists;
    for (const Family& f : kFamilies) lists.push_back(BitsRead(f, true));
    std::vector<bool> named(lists.size(), false);
    for (size_t i = 0; i < lists.size(); ++i) {
        if (named[i] || lists[i].empty()) continue;
        std::vector<std::string> names;
        for (size_t j = i; j < lists.size(); ++j) {
            if (named[j] || lists[j] != lists[i]) continue;
            named[j] = true;
            names.push_back(kFamilies[j].Name);
        }
        std::string bits = NumbersText(lists[i], "-");
        items.push_back(bits + "bit " + JoinWords(names) + " with extra samples such as alpha (dropped)");
    }
    return items;
}

}  // namespace

std::string CompressionName(uint32_t compression) {
    if (compression == 1) return "none";
    const char* name = FindName(kCompressions, compression);
    return name != nullptr ? name : "scheme " + std::to_string(compression);
}

std::string ReadCompressionsText() {
    static std::string text;
    if (!text.empty()) return text;
    std::vector<std::string> names;
    for (const Named& c : kCompressions) {
        ProbeImage probe;
        probe.Compression = c.Value;
        bool known = false;
        for (const std::string& n : names) known = known || n == c.Name;
        if (!known && Read(probe)) names.push_back(c.Name);
    }
    text = names.empty() ? "none" : JoinWords(names);
    return text;
}

std::string ReadKindsText() {
    static std::string text;
    if (!text.empty()) return text;
    std::vector<std::string> items = PlainKinds();
    for (const std::string& item : KindsWithExtras()) items.push_back(item);
    text = items.empty() ? "none" : JoinWords(items, ", and ");
    if (items.size() == 2) text = items[0] + " and " + items[1];
    return text;
}

std::string OrientationText(uint32_t orientation) {
    const char* name = FindName(kOrientations, orientation);
    return std::to_string(orientation) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

std::string ReadOrientationsText() {
    static std::string text;
    if (!text.empty()) return text;
    std::vector<uint32_t> read;
    for (const Named& o : kOrientations) {
        ProbeImage probe;
        probe.Orientation = o.Value;
        if (Read(probe)) read.push_back(o.Value);
    }
    text = OnlyText(kOrientations, read);
    return text;
}

std::string ReadPlanarText() {
    static std::string text;
    if (!text.empty()) return text;
    std::vector<uint32_t> read;
    for (const Named& p : kPlanarConfigurations) {
        ProbeImage probe;
        probe.Photometric = 2;
        probe.SamplesPerPixel = 3;
        probe.BitsPerSample = {8, 8, 8};
        probe.Planar = p.Value;
        if (Read(probe)) read.push_back(p.Value);
    }
    text = OnlyText(kPlanarConfigurations, read);
    return text;
}
