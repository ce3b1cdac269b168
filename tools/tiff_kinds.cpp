#include "tiff_kinds.h"

#include <vector>

namespace {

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

std::string BitmapText(uint32_t bits) {
    return std::string(bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit" + (bits <= 8 ? " palette" : "") +
           " bitmap";
}

}  // namespace

uint32_t ColourSamples(uint32_t photometric) {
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

std::string KindText(const TiffTags& tags) {
    const uint32_t photometric = tags.Photometric;
    const char* name = PhotometricName(photometric);
    std::string kind = name != nullptr ? name : "photometric interpretation " + std::to_string(photometric);
    if (tags.SampleFormat == 3) kind = "floating-point " + kind;
    if (tags.SampleFormat == 2) kind = "signed " + kind;
    kind = BitsText(tags) + " " + kind;
    const uint32_t samples = SampleCount(tags);
    const uint32_t base = ColourSamples(photometric);
    if (samples > base && samples != kTagNotGiven) {
        const bool alpha = !tags.ExtraSamples.empty() && (tags.ExtraSamples[0] == 1 || tags.ExtraSamples[0] == 2);
        kind += alpha ? " with alpha" : " with " + std::to_string(samples - base) + " extra sample" +
                                            (samples - base == 1 ? "" : "s");
    }
    return kind;
}

std::string DeliveredKindText(const TiffTags& given, uint32_t bitmapBits) {
    TiffTags tags = given;
    // A file that does not name its photometric interpretation was read as
    // the bitmap shows: colour as RGB, anything else as greyscale.
    if (tags.Photometric == kTagNotGiven) tags.Photometric = bitmapBits == 24 ? 2 : 1;
    std::string text = KindText(tags) + " as " + BitmapText(bitmapBits);
    const uint32_t samples = SampleCount(tags);
    const uint32_t base = ColourSamples(tags.Photometric);
    if (samples != kTagNotGiven && samples > base) {
        text += samples - base == 1 ? ", the extra sample dropped" : ", the extra samples dropped";
    }
    const std::vector<uint32_t> bits = BitsOf(tags);
    if (bits[0] > 8) text += ", samples reduced to 8 bits";
    return text;
}
