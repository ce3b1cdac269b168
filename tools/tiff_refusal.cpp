// Why the library refused a file, in the terms of what the file's tags say.
// The library's status is the verdict; the tool decides nothing itself. Each
// thing the file does differently from a plain image (its compression, its
// orientation, its kind, a missing table) is put to the library alone, in a
// probe file that differs from a plain image only there: it is named as a
// reason when the library refuses that probe with the file's own status.
#include <functional>
#include <string>
#include <vector>

#include "library_probe.h"
#include "read_support.h"
#include "tiff_kinds.h"
#include "tiff_tags.h"

namespace {

struct Suspect {
    bool Applies;                          // the file does this at all
    std::function<ProbeImage()> Probe;     // a plain image that does it too
    std::function<std::string()> Words;    // the reason, as a user reads it
};

// A plain image of the file's kind: its samples, bits, extra samples and
// format as given; a palette image gets a colour map of its size.
ProbeImage KindProbe(const TiffTags& tags) {
    ProbeImage probe;
    probe.Photometric = tags.Photometric;
    probe.SamplesPerPixel = tags.SamplesPerPixel;
    probe.BitsPerSample = tags.BitsPerSample;
    probe.ExtraSamples = tags.ExtraSamples;
    probe.SampleFormat = tags.SampleFormat == 1 ? kTagNotGiven : tags.SampleFormat;
    return probe;
}

bool PlainKind(const TiffTags& tags) {
    return tags.Photometric == 1 && SampleCount(tags) == 1 && tags.BitsPerSample.size() == 1 &&
           tags.BitsPerSample[0] == 8 && tags.ExtraSamples.empty() && tags.SampleFormat == 1;
}

std::string KindWords(const TiffTags& tags, bool planes) {
    return KindText(tags) + (planes ? " in separate planes" : "") + " is not read; " + ReadKindsText() + " are";
}

std::vector<Suspect> Suspects(const TiffTags& tags, bool planarRead) {
    const uint32_t c = tags.Compression;
    const bool planes = tags.Planar == 2 && SampleCount(tags) > 1;
    return {
        {c != 1, [c] { ProbeImage p; p.Compression = c; return p; },
         [c] { return CompressionName(c) + " compression (" + std::to_string(c) + ") is not read; " +
                      ReadCompressionsText() + " are"; }},
        {tags.Tiled && (tags.TileWidth == kTagNotGiven || tags.TileLength == kTagNotGiven),
         [&tags] { ProbeImage p; p.Tiled = true; p.TileWidthGiven = tags.TileWidth != kTagNotGiven;
                   p.TileLengthGiven = tags.TileLength != kTagNotGiven; return p; },
         [] { return std::string("the image is stored in tiles but the file does not give their size (TileWidth, "
                                 "TileLength)"); }},
        {tags.Tiled && tags.TileCount == 0, [] { ProbeImage p; p.Tiled = true; p.TablesGiven = false; return p; },
         [] { return std::string("the file gives no tiles (TileOffsets)"); }},
        {tags.Planar != 1,
         [&tags] { ProbeImage p; p.Photometric = 2; p.SamplesPerPixel = 3; p.BitsPerSample = {8, 8, 8};
                   p.Planar = tags.Planar; return p; },
         [&tags] { return "PlanarConfiguration " + std::to_string(tags.Planar) + " is not read; " + ReadPlanarText(); }},
        {tags.Orientation != 1, [&tags] { ProbeImage p; p.Orientation = tags.Orientation; return p; },
         [&tags] { return "Orientation " + OrientationText(tags.Orientation) + " is not read; " +
                          ReadOrientationsText(); }},
        {!tags.Tiled && tags.StripCount == 0, [] { ProbeImage p; p.TablesGiven = false; return p; },
         [] { return std::string("the file gives no strips (StripOffsets)"); }},
        {!tags.Tiled && tags.StripCount > 1 && tags.RowsPerStrip == kTagNotGiven,
         [] { ProbeImage p; p.Height = 2; p.Chunks = 2; return p; },
         [&tags] { return "the file has " + std::to_string(tags.StripCount) +
                          " strips but does not say their height (RowsPerStrip)"; }},
        {tags.Photometric == kTagNotGiven, [&tags] { return KindProbe(tags); },
         [] { return std::string("the file does not say what its samples are (no PhotometricInterpretation)"); }},
        // The kind in separate planes where the library reads such planes.
        {tags.Photometric != kTagNotGiven && !PlainKind(tags),
         [&tags, planarRead] { ProbeImage p = KindProbe(tags); if (planarRead) p.Planar = tags.Planar; return p; },
         [&tags, planes, planarRead] {
             // Planes are named only where the kind alone is read.
             return KindWords(tags, planes && planarRead && AskLibrary(KindProbe(tags)) == 0);
         }},
    };
}

}  // namespace

std::vector<std::string> ExplainRefusal(const TiffTags& tags, uint32_t status) {
    if (!tags.NotTiff.empty()) return {tags.NotTiff};
    if (!tags.DirectoryRead) return {};
    ProbeImage planarProbe;
    planarProbe.Photometric = 2;
    planarProbe.SamplesPerPixel = 3;
    planarProbe.BitsPerSample = {8, 8, 8};
    planarProbe.Planar = tags.Planar;
    const bool planarRead = tags.Planar == 1 || AskLibrary(planarProbe) == 0;
    std::vector<std::string> out;
    for (const Suspect& suspect : Suspects(tags, planarRead)) {
        if (suspect.Applies && AskLibrary(suspect.Probe()) == status) out.push_back(suspect.Words());
    }
    return out;
}
