#include "bench_cases.h"

#include <tiffio.h>

namespace {

const Depth AllDepths[] = {Depth::Bilevel, Depth::Palette8, Depth::Rgb24, Depth::Cmyk32};
const uint16_t AllCompressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_ADOBE_DEFLATE};

std::string SizeLabel(const TestImage& s) { return std::to_string(s.Width) + "x" + std::to_string(s.Height); }

std::string ImageLabel(const TestImage& s) {
    return std::string(DepthName(s.PixelDepth)) + (s.Kind == Content::Random ? " random" : "");
}

// Adds the file unless an identical one is planned, and returns its index.
size_t AddFile(CasePlan* plan, const InputFile& file) {
    for (size_t i = 0; i < plan->Files.size(); i++) {
        const InputFile& f = plan->Files[i];
        if (f.Image.PixelDepth == file.Image.PixelDepth && f.Image.Kind == file.Image.Kind &&
            f.Image.Width == file.Image.Width && f.Image.Height == file.Image.Height &&
            f.Compression == file.Compression && f.Layout == file.Layout && f.Predictor == file.Predictor)
            return i;
    }
    plan->Files.push_back(file);
    return plan->Files.size() - 1;
}

const char* KindPrefix(ReadKind kind) {
    switch (kind) {
        case ReadKind::Whole: return "read ";
        case ReadKind::Reduced: return "read/4 ";
        case ReadKind::Window: return "window ";
        default: return "bands ";
    }
}

struct Planner {
    const BenchOptions& Options;
    const std::string& Folder;
    CasePlan Plan;

    bool Wanted(const std::string& name) const {
        return Options.Only.empty() || name.find(Options.Only) != std::string::npos;
    }

    void Read(const TestImage& image, uint16_t compression, StripLayout layout, ReadKind kind, uint16_t predictor = 1) {
        InputFile file{image, compression, layout, std::string(), predictor};
        std::string name = KindPrefix(kind) + FileLabel(file);
        if (!Wanted(name)) return;
        file.Path = Folder + "/in-" + std::to_string(Plan.Files.size()) + ".tif";
        Plan.Reads.push_back(ReadCase{AddFile(&Plan, file), kind, name});
    }

    void Store(const TestImage& image, uint32_t mode) {
        std::string name = "store " + ImageLabel(image) + (mode == 0 ? " none " : " LZW ") + SizeLabel(image);
        if (Wanted(name)) Plan.Stores.push_back(StoreCase{image, mode, name});
    }
};

TestImage Sized(Depth depth, Content kind, int32_t width, int32_t height, int scale) {
    return TestImage{depth, kind, width / scale, height / scale};
}

// The kinds the reader converts: greyscale as fast as a palette image of the
// same bytes, 16-bit samples and separate planes against libtiff's decode
// and the same conversion; whole and reduced.
void PlanConverted(Planner& p, int scale) {
    for (Depth d : {Depth::Grey8, Depth::Grey16, Depth::Rgb48, Depth::Rgb24Planar})
        for (uint16_t c : {COMPRESSION_NONE, COMPRESSION_LZW})
            p.Read(Sized(d, Content::Natural, 4096, 4096, scale), c, StripLayout::About8K, ReadKind::Whole);
    for (Depth d : {Depth::Rgb48, Depth::Rgb24Planar})
        p.Read(Sized(d, Content::Natural, 4096, 4096, scale), COMPRESSION_LZW, StripLayout::About8K, ReadKind::Reduced);
}

// Deflate beyond the loops over every compression: 8-bit greyscale, and
// every depth whose samples libtiff differences (not 1-bit) with Predictor 2.
void PlanDeflate(Planner& p, int scale) {
    for (StripLayout l : {StripLayout::About8K, StripLayout::OneStrip}) {
        p.Read(Sized(Depth::Grey8, Content::Natural, 4096, 4096, scale), COMPRESSION_ADOBE_DEFLATE, l, ReadKind::Whole);
        for (Depth d : {Depth::Palette8, Depth::Grey8, Depth::Rgb24, Depth::Cmyk32})
            p.Read(Sized(d, Content::Natural, 4096, 4096, scale), COMPRESSION_ADOBE_DEFLATE, l, ReadKind::Whole, 2);
    }
}

void PlanFull(Planner& p, int scale) {
    for (Depth d : AllDepths)
        for (uint16_t c : AllCompressions)
            for (StripLayout l : {StripLayout::About8K, StripLayout::OneStrip})
                p.Read(Sized(d, Content::Natural, 4096, 4096, scale), c, l, ReadKind::Whole);
    PlanDeflate(p, scale);
    for (Depth d : AllDepths)
        for (uint16_t c : AllCompressions) p.Read(Sized(d, Content::Natural, 16384, 2048, scale), c, StripLayout::About8K, ReadKind::Whole);
    for (uint16_t c : AllCompressions) p.Read(Sized(Depth::Palette8, Content::Random, 4096, 4096, scale), c, StripLayout::About8K, ReadKind::Whole);
    for (Depth d : AllDepths)
        for (uint16_t c : AllCompressions) p.Read(Sized(d, Content::Natural, 4096, 4096, scale), c, StripLayout::Tiles256, ReadKind::Whole);
    for (ReadKind k : {ReadKind::Reduced, ReadKind::Window, ReadKind::Bands})
        for (uint16_t c : {COMPRESSION_NONE, COMPRESSION_LZW})
            p.Read(Sized(Depth::Rgb24, Content::Natural, 4096, 4096, scale), c, StripLayout::Tiles256, k);
    for (ReadKind k : {ReadKind::Reduced, ReadKind::Window, ReadKind::Bands})
        for (Depth d : {Depth::Palette8, Depth::Rgb24})
            for (uint16_t c : {COMPRESSION_NONE, COMPRESSION_LZW})
                p.Read(Sized(d, Content::Natural, 4096, 4096, scale), c, StripLayout::About8K, k);
    // Bottom-up bands inside one Deflate strip start from notes that hold the inflater's window.
    p.Read(Sized(Depth::Palette8, Content::Natural, 4096, 4096, scale), COMPRESSION_ADOBE_DEFLATE, StripLayout::OneStrip,
           ReadKind::Bands);
    for (Depth d : AllDepths)
        for (uint32_t mode : {0u, 1u}) p.Store(Sized(d, Content::Natural, 4096, 4096, scale), mode);
    for (uint32_t mode : {0u, 1u}) p.Store(Sized(Depth::Palette8, Content::Random, 4096, 4096, scale), mode);
    PlanConverted(p, scale);
}

void PlanQuick(Planner& p, int scale) {
    for (Depth d : {Depth::Palette8, Depth::Rgb24})
        for (uint16_t c : AllCompressions) p.Read(Sized(d, Content::Natural, 4096, 4096, scale), c, StripLayout::About8K, ReadKind::Whole);
    for (ReadKind k : {ReadKind::Reduced, ReadKind::Window, ReadKind::Bands})
        p.Read(Sized(Depth::Palette8, Content::Natural, 4096, 4096, scale), COMPRESSION_LZW, StripLayout::About8K, k);
    for (uint16_t c : AllCompressions) p.Read(Sized(Depth::Rgb24, Content::Natural, 4096, 4096, scale), c, StripLayout::Tiles256, ReadKind::Whole);
    p.Read(Sized(Depth::Rgb24, Content::Natural, 4096, 4096, scale), COMPRESSION_LZW, StripLayout::Tiles256, ReadKind::Bands);
    for (Depth d : {Depth::Palette8, Depth::Rgb24})
        for (uint32_t mode : {0u, 1u}) p.Store(Sized(d, Content::Natural, 4096, 4096, scale), mode);
    for (Depth d : {Depth::Grey8, Depth::Grey16, Depth::Rgb48, Depth::Rgb24Planar})
        p.Read(Sized(d, Content::Natural, 4096, 4096, scale), COMPRESSION_LZW, StripLayout::About8K, ReadKind::Whole);
}

}  // namespace

std::string FileLabel(const InputFile& file) {
    return ImageLabel(file.Image) + " " + CompressionName(file.Compression) + (file.Predictor == 2 ? " Predictor 2 " : " ") +
           LayoutName(file.Layout) + " " + SizeLabel(file.Image);
}

CasePlan PlanCases(const BenchOptions& options, const std::string& folder) {
    Planner p{options, folder, CasePlan{}};
    if (options.Quick) PlanQuick(p, options.Scale);
    else PlanFull(p, options.Scale);
    return p.Plan;
}
