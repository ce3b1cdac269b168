#include "tiff_kinds.h"

#include <vector>

namespace {

struct ToolKind {
    uint32_t Photometric;
    uint32_t Bits;
    bool Extras;             // read with extra samples, which are dropped
    uint32_t DeliveredBits;  // of a pixel of the bitmap
};

// Photometric 0 and 1 are greyscale (1-bit: bilevel), 2 RGB, 3 palette, 5 CMYK.
const ToolKind kKinds[] = {
    {0, 1, false, 1},  {1, 1, false, 1},  {0, 2, false, 4},  {1, 2, false, 4},  {0, 4, false, 4},
    {1, 4, false, 4},  {0, 8, true, 8},   {1, 8, true, 8},   {0, 16, true, 8},  {1, 16, true, 8},
    {2, 8, true, 24},  {2, 16, true, 24}, {3, 1, false, 1},  {3, 2, false, 4},  {3, 4, false, 4},
    {3, 8, false, 8},  {5, 8, true, 32},  {5, 16, true, 32},
};

const char kReadKinds[] =
    "bilevel, greyscale (2, 4, 8 or 16 bits), palette (1, 2, 4 or 8 bits), RGB and CMYK (8 or 16 bits per "
    "sample), and 8- or 16-bit greyscale, RGB and CMYK with extra samples such as alpha (dropped) are";

struct Named {
    uint32_t Value;
    const char* Name;
};

const Named kPhotometrics[] = {
    {0, "greyscale"},         {1, "greyscale"},         {2, "RGB"},           {3, "palette"},
    {4, "transparency mask"}, {5, "CMYK"},              {6, "YCbCr"},         {8, "CIE L*a*b*"},
    {9, "ICC L*a*b*"},        {10, "ITU L*a*b*"},       {32803, "CFA (raw sensor)"}, {32844, "LogL"},
    {32845, "LogLuv"},        {34892, "linear raw"},
};

const char* PhotometricName(uint32_t value) {
    for (const Named& entry : kPhotometrics) {
        if (entry.Value == value) return entry.Name;
    }
    return nullptr;
}

uint32_t BaseSamples(uint32_t photometric) {
    switch (photometric) {
        case 2:
        case 6:
        case 8:
        case 9:
        case 10: return 3;
        case 5: return 4;
        default: return 1;
    }
}

std::vector<uint32_t> BitsOf(const TiffTags& tags) {
    return tags.BitsPerSample.empty() ? std::vector<uint32_t>{1} : tags.BitsPerSample;
}

bool BitsSame(const std::vector<uint32_t>& bits) {
    for (uint32_t b : bits) {
        if (b != bits[0]) return false;
    }
    return true;
}

// "8-bit", "16-bit", or "8, 8, 8, 16-bit" when the samples differ.
std::string BitsText(const TiffTags& tags) {
    const std::vector<uint32_t> bits = BitsOf(tags);
    if (BitsSame(bits)) return std::to_string(bits[0]) + "-bit";
    std::string out;
    for (size_t i = 0; i < bits.size(); ++i) out += (i == 0 ? "" : ", ") + std::to_string(bits[i]);
    return out + "-bit";
}

// No PhotometricInterpretation: one sample is read as BlackIsZero, three as
// RGB, when no extra samples are named.
TiffTags WithPhotometric(const TiffTags& given) {
    TiffTags tags = given;
    if (tags.Photometric != kTagNotGiven || !tags.ExtraSamples.empty()) return tags;
    const uint32_t samples = SampleCount(tags);
    if (samples == 1) tags.Photometric = 1;
    if (samples == 3) tags.Photometric = 2;
    return tags;
}

const ToolKind* FindKind(const TiffTags& tags) {
    const uint32_t samples = SampleCount(tags);
    const uint32_t base = BaseSamples(tags.Photometric);
    const std::vector<uint32_t> bits = BitsOf(tags);
    if (samples == kTagNotGiven || samples < base || !BitsSame(bits) || tags.SampleFormat != 1) return nullptr;
    // One value of BitsPerSample stands for every sample.
    if (bits.size() != 1 && bits.size() != samples) return nullptr;
    for (const ToolKind& k : kKinds) {
        if (k.Photometric == tags.Photometric && k.Bits == bits[0] && (samples == base || k.Extras)) return &k;
    }
    return nullptr;
}

std::string BitmapText(uint32_t bits) {
    return std::string(bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit" + (bits <= 8 ? " palette" : "") +
           " bitmap";
}

}  // namespace

std::string KindText(const TiffTags& tags) {
    const uint32_t photometric = tags.Photometric;
    const char* name = PhotometricName(photometric);
    std::string kind = name != nullptr ? name : "photometric interpretation " + std::to_string(photometric);
    if (tags.SampleFormat == 3) kind = "floating-point " + kind;
    if (tags.SampleFormat == 2) kind = "signed " + kind;
    kind = BitsText(tags) + " " + kind;
    const uint32_t samples = SampleCount(tags);
    const uint32_t base = BaseSamples(photometric);
    if (samples > base && samples != kTagNotGiven) {
        const bool alpha = !tags.ExtraSamples.empty() && (tags.ExtraSamples[0] == 1 || tags.ExtraSamples[0] == 2);
        kind += alpha ? " with alpha" : " with " + std::to_string(samples - base) + " extra sample" +
                                            (samples - base == 1 ? "" : "s");
    }
    return kind;
}

bool KindIsRead(const TiffTags& tags) { return FindKind(tags) != nullptr; }

std::string ReadKindsText() { return kReadKinds; }

std::string DeliveredKindText(const TiffTags& given) {
    const TiffTags tags = WithPhotometric(given);
    const ToolKind* k = FindKind(tags);
    if (k == nullptr) return "";
    std::string text = KindText(tags) + " as " + BitmapText(k->DeliveredBits);
    const uint32_t extras = SampleCount(tags) - BaseSamples(tags.Photometric);
    if (extras > 0) text += extras == 1 ? ", the extra sample dropped" : ", the extra samples dropped";
    if (k->Bits == 16) text += ", samples reduced to 8 bits";
    return text;
}
