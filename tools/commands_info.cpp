// vortiff info FILE...: the mode-0 answer for each file, as text or JSON.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "failure_report.h"
#include "help_text.h"
#include "json_text.h"
#include "status_names.h"
#include "read_support.h"
#include "tiff_kinds.h"
#include "tiff_query.h"
#include "tiff_tags.h"

namespace {

const double kInchesPerMetre = 1.0 / 0.0254;

std::string DotRangeJson(const TIFFExtraInfo& extra) {
    std::string out = "[";
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out += ",";
        out += "[" + std::to_string(extra.DotRange[i].Low) + "," + std::to_string(extra.DotRange[i].High) + "]";
    }
    return out + "]";
}

// Rows in each strip but the last: RowsPerStrip, at most the image's height.
uint32_t StripRows(const TiffTags& tags) {
    return tags.RowsPerStrip < tags.Height ? tags.RowsPerStrip : tags.Height;
}

std::string TagNumberJson(uint32_t value) { return value == kTagNotGiven ? "null" : std::to_string(value); }

// Strips and their rows, or tiles and their size.
std::string ChunksJson(const TiffTags& tags) {
    if (tags.Tiled) {
        return ",\"tiles\":" + std::to_string(tags.TileCount) + ",\"tile_width\":" + TagNumberJson(tags.TileWidth) +
               ",\"tile_length\":" + TagNumberJson(tags.TileLength);
    }
    return ",\"strips\":" + std::to_string(tags.StripCount) + ",\"rows_per_strip\":" + std::to_string(StripRows(tags));
}

// The file's layout as its tags give it, beside the library's answer.
std::string LayoutJson(const TiffTags& tags) {
    if (!tags.DirectoryRead) return "";
    return ",\"compression\":" + std::to_string(tags.Compression) +
           ",\"compression_name\":" + JsonString(CompressionName(tags.Compression)) +
           ",\"byte_order\":" + JsonString(tags.BigEndian ? "MM" : "II") +
           ",\"big_tiff\":" + (tags.BigTiff ? "true" : "false") + ChunksJson(tags) +
           ",\"images\":" + std::to_string(tags.ImageCount);
}

// A refused file's size and depth as its directory states them.
std::string TagSizeJson(const TiffTags& tags) {
    if (!tags.DirectoryRead) return "";
    std::string bits = "[";
    for (size_t i = 0; i < tags.BitsPerSample.size(); ++i) {
        bits += (i > 0 ? "," : "") + std::to_string(tags.BitsPerSample[i]);
    }
    return ",\"width\":" + TagNumberJson(tags.Width) + ",\"height\":" + TagNumberJson(tags.Height) +
           ",\"bits_per_sample\":" + bits + "]" + ",\"samples_per_pixel\":" + std::to_string(SampleCount(tags));
}

std::string TagNumberText(uint32_t value) { return value == kTagNotGiven ? "not given" : std::to_string(value); }

void PrintTagSize(const TiffTags& tags) {
    std::string bits;
    for (uint32_t b : tags.BitsPerSample) bits += (bits.empty() ? "" : ",") + std::to_string(b);
    std::printf("  width: %s, height: %s\n", TagNumberText(tags.Width).c_str(), TagNumberText(tags.Height).c_str());
    std::printf("  bits per sample: %s, samples per pixel: %u\n", bits.empty() ? "not given" : bits.c_str(),
                static_cast<unsigned>(SampleCount(tags)));
}

// The kind the file holds and the bitmap the library makes of it.
std::string KindJson(const TiffTags& tags, const TiffFacts& facts) {
    if (!tags.DirectoryRead) return "";
    return ",\"kind\":" + JsonString(DeliveredKindText(tags, facts.Info.biBitCount));
}

void PrintJson(const std::string& file, const TiffFacts& facts, const TiffTags& tags) {
    const StatusText text = DescribeStatus(facts.Status);
    std::string out = "{\"file\":" + JsonString(file) + ",\"status\":" + std::to_string(facts.Status) +
                      ",\"status_name\":" + JsonString(text.Name);
    if (!SizeKnown(facts)) {
        out += ",\"meaning\":" + JsonString(text.Meaning) +
               ",\"reason\":" + JsonString(ReadFailureReason(file, facts.Status));
        out += TagSizeJson(tags) + LayoutJson(tags);
    } else {
        const VortiffBitmapInfoHeader& info = facts.Info;
        out += ",\"width\":" + std::to_string(info.biWidth) + ",\"height\":" + std::to_string(info.biHeight) +
               ",\"bits_per_pixel\":" + std::to_string(info.biBitCount) +
               ",\"colour_table_entries\":" + std::to_string(ColourEntries(info.biBitCount)) +
               ",\"buffer_size\":" + std::to_string(facts.BitmapBytes) +
               ",\"fits_one_buffer\":" + (facts.Status == StatusOk ? "true" : "false") +
               ",\"x_pixels_per_metre\":" + std::to_string(info.biXPelsPerMeter) +
               ",\"y_pixels_per_metre\":" + std::to_string(info.biYPelsPerMeter) +
               ",\"separated\":" + (facts.Extra.Separated ? "true" : "false") +
               ",\"dot_range\":" + DotRangeJson(facts.Extra) +
               ",\"predictor\":" + std::to_string(facts.Extra.Predictor) + KindJson(tags, facts) + LayoutJson(tags);
    }
    std::printf("%s}\n", out.c_str());
}

std::string ResolutionText(const VortiffBitmapInfoHeader& info) {
    if (info.biXPelsPerMeter == 0 && info.biYPelsPerMeter == 0) return "not given";
    char text[160];
    std::snprintf(text, sizeof text, "%d x %d pixels per metre (%.1f x %.1f dpi)",
                  static_cast<int>(info.biXPelsPerMeter), static_cast<int>(info.biYPelsPerMeter),
                  info.biXPelsPerMeter / kInchesPerMetre, info.biYPelsPerMeter / kInchesPerMetre);
    return text;
}

std::string InksText(const TIFFExtraInfo& extra) {
    if (!extra.Separated) return "none";
    std::string out = "four (cyan, magenta, yellow, black), dot range";
    for (const TIFFDotRange& range : extra.DotRange) {
        out += " " + std::to_string(range.Low) + "-" + std::to_string(range.High);
    }
    return out;
}

void PrintLayout(const TiffTags& tags) {
    if (!tags.DirectoryRead) return;
    std::printf("  compression: %s (%u)\n", CompressionName(tags.Compression).c_str(),
                static_cast<unsigned>(tags.Compression));
    std::printf("  byte order: %s%s\n", tags.BigEndian ? "big-endian (MM)" : "little-endian (II)",
                tags.BigTiff ? ", BigTIFF (64-bit offsets)" : "");
    if (tags.Tiled) {
        std::printf("  tiles of %s x %s: %u\n", TagNumberText(tags.TileWidth).c_str(),
                    TagNumberText(tags.TileLength).c_str(), static_cast<unsigned>(tags.TileCount));
    } else {
        const uint32_t rows = StripRows(tags);
        std::printf("  strips: %u, %u row%s per strip\n", static_cast<unsigned>(tags.StripCount),
                    static_cast<unsigned>(rows), rows == 1 ? "" : "s");
    }
    std::printf("  images in the file: %u%s%s\n", static_cast<unsigned>(tags.ImageCount),
                tags.ImageCountCut ? " (then the chain of directories breaks off)" : "",
                tags.ImageCount > 1 ? "; the first is read" : "");
}

void PrintText(const std::string& file, const TiffFacts& facts, const TiffTags& tags) {
    const VortiffBitmapInfoHeader& info = facts.Info;
    const uint32_t entries = ColourEntries(info.biBitCount);
    const std::string table = entries == 0 ? "no colour table" : std::to_string(entries) + " colour-table entries";
    const char* predictor = facts.Extra.Predictor == 2 ? "horizontal differencing" : "none";
    std::printf("%s: %d x %d pixels, %u bit%s per pixel, %s\n", file.c_str(), static_cast<int>(info.biWidth),
                static_cast<int>(info.biHeight), static_cast<unsigned>(info.biBitCount),
                info.biBitCount == 1 ? "" : "s", table.c_str());
    if (tags.DirectoryRead) std::printf("  kind: %s\n", DeliveredKindText(tags, info.biBitCount).c_str());
    if (facts.Status == StatusOk) {
        std::printf("  buffer size: %d bytes\n", static_cast<int>(facts.BufferSize));
    } else {
        std::printf("  buffer size: %llu bytes, more than one buffer can hold (read in bands, --window or --reduce)\n",
                    static_cast<unsigned long long>(facts.BitmapBytes));
    }
    std::printf("  resolution: %s\n", ResolutionText(info).c_str());
    std::printf("  inks: %s\n", InksText(facts.Extra).c_str());
    std::printf("  predictor: %u (%s)\n", static_cast<unsigned>(facts.Extra.Predictor), predictor);
    PrintLayout(tags);
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    std::string error = ParseArguments(args, {{"--json", false}}, &parsed);
    if (!error.empty()) return ReportUsage("info", error);
    if (parsed.Help) return PrintHelp("info");
    if (parsed.Files.empty()) return ReportUsage("info", "no TIFF file given");
    const bool json = HasOption(parsed, "--json");
    int exitCode = ExitOk;
    for (const std::string& file : parsed.Files) {
        const TiffFacts facts = QueryTiff(file, 1);
        const TiffTags tags = ReadTiffTags(file);
        if (json) PrintJson(file, facts, tags);
        if (!SizeKnown(facts)) {
            std::fflush(stdout);
            exitCode = ReportInputStatus(file, facts.Status);
            if (!json && tags.DirectoryRead) {
                // What the tags show still helps to pick a converter.
                std::printf("%s: not read; its tags give\n", file.c_str());
                PrintTagSize(tags);
                PrintLayout(tags);
            }
        } else if (!json) {
            PrintText(file, facts, tags);
        }
    }
    return exitCode;
}
