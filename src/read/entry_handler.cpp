#include "read/entry_handler.h"

#include "core/module_state.h"
#include "read/byte_order.h"
#include "read/entry_values.h"
#include "read/reader_state.h"
#include "read/set_once.h"
#include "tiff/tiff_codes.h"

namespace {

// Fields of count 1: any other count is status 5 and nothing is fetched.
bool SingleValue(uint32_t count, uint64_t* value, const uint8_t* entry, bool sizeTag) {
    if (count != 1) {
        Fail(StatusMalformed);
        return false;
    }
    *value = sizeTag ? NextSizeValue(entry) : NextEntryValue(entry);
    return StatusCode == StatusOk;
}

// A count of 1 gives no sample count: the one value stands for all samples
// (SpreadBitsPerSample), as peers read such files. The first four values
// are kept; those after them (extra samples) need only say whether they
// differ from the first.
void HandleBitsPerSample(const uint8_t* entry, uint32_t count) {
    ImageDescription& d = Reader.Description;
    if (count != 1) SetOnce<uint8_t>(d.SamplesPerPixel, 0, count);
    for (uint32_t i = 0; i < count && StatusCode == StatusOk; i++) {
        uint64_t bits = NextEntryValue(entry);
        if (StatusCode != StatusOk) return;
        if (i < 4) {
            SetOnce<uint8_t>(d.BitsPerSample[i], 0, bits);
        } else if (bits != d.BitsPerSample[0]) {
            d.BitsPerSampleUneven = 1;
        }
    }
}

// A count of 0 or a denominator of 0 says the resolution is unknown: the
// entry counts as absent.
void HandleResolution(const uint8_t* entry, uint32_t count, Rational& field) {
    if (count == 0) return;
    if (count > 2) {
        Fail(StatusMalformed);
        return;
    }
    Rational given = FetchResolution(entry);
    if (StatusCode != StatusOk || given.Denominator == 0) return;
    if (field.Denominator == 0) field = given;
    if (given.Numerator != field.Numerator || given.Denominator != field.Denominator) Fail(StatusFieldConflict);
}

// Pairs beyond the four that the description holds are not fetched.
void HandleDotRange(const uint8_t* entry, uint32_t count) {
    ImageDescription& d = Reader.Description;
    if (count != 2 && count != 2u * d.SamplesPerPixel) {
        Fail(StatusMalformed);
        return;
    }
    uint32_t pairs = count / 2 < 4 ? count / 2 : 4;
    for (uint32_t i = 0; i < pairs && StatusCode == StatusOk; i++) {
        uint64_t low = NextEntryValue(entry);
        uint64_t high = StatusCode == StatusOk ? NextEntryValue(entry) : 0;
        if (StatusCode != StatusOk) return;
        d.DotRange[i] = DotRangePair{static_cast<uint16_t>(low), static_cast<uint16_t>(high)};
    }
}

bool IsSizeTag(uint16_t tag) { return tag == TagImageWidth || tag == TagImageLength || tag == TagRowsPerStrip; }

// Orientation and PlanarConfiguration are recorded, and only 1 is read,
// and separate planes (2), which the table of kinds decides on.
void HandleLayoutValue(uint16_t& field, uint64_t v, uint64_t alsoRead) {
    field = static_cast<uint16_t>(v);
    if (v != 1 && v != alsoRead) Fail(StatusMalformed);
}

void HandleSingleValueTag(uint16_t tag, const uint8_t* entry, uint32_t count) {
    ImageDescription& d = Reader.Description;
    uint64_t v = 0;
    // An Orientation of no values says nothing, as when it is absent.
    if (tag == TagOrientation && count == 0) return;
    if (!SingleValue(count, &v, entry, IsSizeTag(tag))) return;
    switch (tag) {
        case TagImageWidth: SetOnce<uint32_t>(d.ImageWidth, 0, v); break;
        case TagImageLength: SetOnce<uint32_t>(d.ImageLength, 0, v); break;
        case TagCompression: SetOnce<uint16_t>(d.Compression, 0, v); break;
        case TagPhotometric: SetOnce<uint8_t>(d.Photometric, PhotometricNotGiven, v); break;
        case TagSamplesPerPixel: SetOnce<uint8_t>(d.SamplesPerPixel, 0, v); break;
        case TagRowsPerStrip: SetOnce<uint32_t>(d.RowsPerStrip, 0, v); break;
        case TagResolutionUnit: SetOnce<uint8_t>(d.ResolutionUnit, 0, v); break;
        case TagPredictor: d.Predictor = static_cast<uint16_t>(v); break;
        case TagFillOrder:
            if (v != 1 && v != 2) return Fail(StatusMalformed);
            SetOnce<uint8_t>(d.FillOrder, 0, v);
            break;
        case TagOrientation: HandleLayoutValue(d.Orientation, v, 1); break;
        default: HandleLayoutValue(d.PlanarConfiguration, v, 2); break;
    }
}

}  // namespace

void HandleEntry(const uint8_t* entry) {
    // Every entry starts at its first value, even one lying where the last lay.
    Reader.ValueCursor = ValueCursorRecord{nullptr, 0};
    uint16_t tag = DecodeWord(entry);
    if (StatusCode != StatusOk) return;
    ImageDescription& d = Reader.Description;
    uint32_t count = EntryCount(entry);
    switch (tag) {
        case TagImageWidth:
        case TagImageLength:
        case TagCompression:
        case TagPhotometric:
        case TagFillOrder:
        case TagOrientation:
        case TagSamplesPerPixel:
        case TagRowsPerStrip:
        case TagPlanarConfiguration:
        case TagResolutionUnit:
        case TagPredictor: HandleSingleValueTag(tag, entry, count); break;
        case TagBitsPerSample: HandleBitsPerSample(entry, count); break;
        case TagStripOffsets: HandleStripTable(entry, count, d.StripOffsets); break;
        case TagStripByteCounts: HandleStripTable(entry, count, d.StripByteCounts); break;
        case TagXResolution: HandleResolution(entry, count, d.XResolution); break;
        case TagYResolution: HandleResolution(entry, count, d.YResolution); break;
        case TagColorMap: HandleColorMap(entry, count); break;
        case TagDotRange: HandleDotRange(entry, count); break;
        case TagTileWidth:
        case TagTileLength:
        case TagTileOffsets:
        case TagTileByteCounts:
        case TagExtraSamples:
        case TagSampleFormat: RecordEntry(tag, entry, count); break;
        default: break;  // skipped without looking at its type or count
    }
}

void SpreadBitsPerSample() {
    ImageDescription& d = Reader.Description;
    uint32_t samples = d.SamplesPerPixel < 4 ? d.SamplesPerPixel : 4;
    for (uint32_t i = 1; i < samples; i++) {
        if (d.BitsPerSample[i] == 0) d.BitsPerSample[i] = d.BitsPerSample[0];
    }
}
