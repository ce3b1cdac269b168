#include "seed_corpus.h"

#include "decoder_case.h"
#include "platform/faults.h"
#include "read_case.h"
#include "round_trip_case.h"
#include "store_case.h"

namespace {

struct NamedReadOptions {
    const char* Name;
    ReadOptions Options;
};

std::vector<NamedReadOptions> ReadPlans() {
    std::vector<NamedReadOptions> plans;
    auto add = [&](const char* name, uint8_t mode, uint8_t buffer, uint16_t value) {
        ReadOptions o;
        o.Mode = mode;
        o.BufferChoice = buffer;
        o.BufferValue = value;
        plans.push_back({name, o});
    };
    add("query", 0, 0, 0);
    add("top-down", 1, 0, 0);
    add("bottom-up", 2, 0, 0);
    add("top-down-bands", 1, 7, 1);
    add("bottom-up-bands", 2, 7, 2);
    add("one-row-bands", 1, 2, 0);
    add("one-byte-short", 2, 1, 0);
    add("window", 3, 0, 0);
    plans.back().Options.Window[0] = 2;
    plans.back().Options.Window[1] = 1;
    plans.back().Options.Window[2] = 5;
    plans.back().Options.Window[3] = 4;
    add("reduced", 1, 0, 0);
    plans.back().Options.Reduction = 161;  // Reduction 3
    add("cancelled", 1, 0, 0);
    plans.back().Options.StopAt = 3;
    add("band-then-close", 1, 2, 0);
    plans.back().Options.BandPlan = 2 << 2;
    add("strip-read-fault", 1, 0, 0);
    plans.back().Options.FaultOp = FaultRead + 1;
    plans.back().Options.FaultNth = 3;
    add("table-alloc-fault", 2, 0, 0);
    plans.back().Options.FaultOp = FaultAlloc + 1;
    plans.back().Options.FaultKind = 1;
    add("workers", 1, 0, 0);
    plans.back().Options.Workers = 1;
    add("worker-bands", 2, 7, 2);
    plans.back().Options.Workers = 1;
    add("worker-cancelled", 1, 0, 0);
    plans.back().Options.Workers = 1;
    plans.back().Options.StopAt = 2;
    add("worker-thread-fault", 1, 0, 0);
    plans.back().Options.Workers = 1;
    plans.back().Options.FaultOp = FaultThread + 1;
    plans.back().Options.FaultNth = 2;
    plans.back().Options.FaultKind = 1;
    return plans;
}

}  // namespace

std::vector<NamedBytes> ReadSeeds() {
    std::vector<NamedBytes> seeds;
    std::vector<NamedBytes> files = SeedTiffFiles();
    std::vector<NamedReadOptions> plans = ReadPlans();
    for (size_t f = 0; f < files.size(); f++) {
        // Every file with the plain whole read; each plan with a few files.
        for (size_t p = 0; p < plans.size(); p++) {
            if (p != 1 && (f + p) % 5 != 0) continue;
            seeds.push_back({files[f].Name + "-" + plans[p].Name, EncodeReadCase(plans[p].Options, files[f].Bytes)});
        }
    }
    return seeds;
}

std::vector<NamedBytes> DecoderSeeds() {
    std::vector<NamedBytes> seeds;
    auto add = [&](DecoderKind kind, const NamedBytes& data, const char* kindName) {
        DecoderOptions o;
        o.Kind = kind;
        for (uint8_t widths : {0, 77}) {
            o.Widths = widths;
            o.StripCount = widths == 0 ? 1 : 3;
            o.Cuts[0] = 90;
            o.Cuts[1] = 128;
            seeds.push_back({std::string(kindName) + "-" + data.Name + (widths ? "-mixed" : ""), EncodeDecoderCase(o, data.Bytes)});
        }
    };
    for (const NamedBytes& d : SeedPackBitsStrips()) add(DecoderKind::PackBits, d, "packbits");
    for (const NamedBytes& d : SeedLzwStrips()) add(DecoderKind::Lzw, d, "lzw");
    for (const NamedBytes& d : SeedOldLzwStrips()) add(DecoderKind::OldLzw, d, "old-lzw");
    std::vector<uint8_t> raw(5000);
    for (size_t i = 0; i < raw.size(); i++) raw[i] = static_cast<uint8_t>(i * 13 + (i >> 7));
    add(DecoderKind::Raw, NamedBytes{"long", raw}, "raw");
    return seeds;
}

std::vector<NamedBytes> StoreSeeds() {
    std::vector<NamedBytes> seeds;
    std::vector<uint8_t> fill(200);
    for (size_t i = 0; i < fill.size(); i++) fill[i] = static_cast<uint8_t>(i * 29 + 3);
    for (uint8_t depth = 0; depth < 5; depth++) {
        StoreOptions o;
        o.Depth = depth;
        o.Width = static_cast<uint16_t>(17 + depth * 40);
        o.Modes = depth % 2 ? 0x15 : 0;  // LZW in every part for odd depths
        o.Parts = depth % 3;
        seeds.push_back({"depth" + std::to_string(depth), EncodeStoreCase(o, fill)});
        o.Flags = 1;
        seeds.push_back({"wide" + std::to_string(depth), EncodeStoreCase(o, fill)});
    }
    static const FaultOp ops[] = {FaultCreate, FaultWrite,   FaultSeek,  FaultPosition, FaultClose,
                                  FaultAlloc,  FaultDelete,  FaultInspect, FaultSync,   FaultReplace};
    for (FaultOp op : ops) {
        StoreOptions o;
        o.Parts = 2;
        o.Modes = 1;
        o.FaultOp = static_cast<uint8_t>(op + 1);
        o.FaultNth = 1;
        o.Mismatch = op == FaultDelete ? (1 | 1 << 2) : 0;  // a refused part, so that a delete happens
        seeds.push_back({"fault" + std::to_string(op), EncodeStoreCase(o, fill)});
    }
    StoreOptions spoiled;
    spoiled.Flags = 0x80 | 8;
    seeds.push_back({"size-image-given", EncodeStoreCase(spoiled, fill)});
    StoreOptions cancelled;
    cancelled.StopAt = 2;
    cancelled.Parts = 1;
    seeds.push_back({"cancelled", EncodeStoreCase(cancelled, fill)});
    return seeds;
}

std::vector<NamedBytes> RoundTripSeeds() {
    std::vector<NamedBytes> seeds;
    std::vector<uint8_t> fill(64);
    for (size_t i = 0; i < fill.size(); i++) fill[i] = static_cast<uint8_t>(i * 97 + 11);
    for (uint8_t style = 0; style < 6; style++) {
        for (uint8_t depth = 0; depth < 5; depth++) {
            RoundTripOptions o;
            o.Depth = depth;
            o.Width = static_cast<uint16_t>(5 + 23 * depth + style);
            o.Height = static_cast<uint8_t>(20 + style);
            // Header sizes and negative resolutions vary with depth and style too.
            o.Flags = static_cast<uint8_t>(((depth + style) % 2) << 1 | (style % 4) << 2 | (depth % 3) << 4 |
                                           (style == 4 ? 0x40 : 0));
            o.Cuts = 7;
            o.ReadStyle = style;
            o.Band = 3;
            o.Spare = 5;
            o.Window[0] = 40;
            o.Window[1] = 60;
            o.Window[2] = 100;
            o.Window[3] = 255;
            o.XPels = 3937;
            o.YPels = 20;
            seeds.push_back({"style" + std::to_string(style) + "-depth" + std::to_string(depth), EncodeRoundTripCase(o, fill)});
        }
    }
    RoundTripOptions wide;
    wide.Depth = 3;
    wide.Flags = 1 | 2;
    seeds.push_back({"wide-lzw", EncodeRoundTripCase(wide, fill)});
    return seeds;
}

std::vector<NamedBytes> DifferentialSeeds() { return SeedTiffFiles(); }
