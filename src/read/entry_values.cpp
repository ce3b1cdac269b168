#include "read/entry_values.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/byte_order.h"
#include "read/reader_state.h"
#include "tiff/tiff_codes.h"

namespace {

// Bytes of one value by the entry's type; 0 for a type with no values read.
uint32_t ValueSize(const uint8_t* entry) {
    uint16_t type = DecodeWord(entry + 2);
    return type == TypeByte ? 1 : type == TypeShort ? 2 : type == TypeLong ? 4 : 0;
}

void FollowCursor(const uint8_t* entry) {
    if (Reader.ValueCursor.Entry != entry) Reader.ValueCursor = ValueCursorRecord{entry, 0};
}

uint32_t DecodeValue(const uint8_t* p, uint32_t size) {
    if (size == 1) return p[0];
    return size == 2 ? DecodeWord(p) : DecodeLong(p);
}

// Reads size bytes at the entry's next value position in the file.
bool ReadFromFile(const uint8_t* entry, uint32_t size, uint8_t* out) {
    if (Reader.ValueCursor.Offset == 0 && !FileSeek(Reader.InputFile, DecodeLong(entry + 8))) {
        Fail(StatusShortTransfer);
        return false;
    }
    uint32_t got = 0;
    if (!FileRead(Reader.InputFile, out, size, &got) || got != size) {
        Fail(StatusShortTransfer);
        return false;
    }
    return true;
}

// The next 32-bit half of a RATIONAL, or of a LONG pair, from the file.
uint32_t NextRationalHalf(const uint8_t* entry) {
    FollowCursor(entry);
    uint8_t bytes[4];
    if (!ReadFromFile(entry, 4, bytes)) return 0;
    Reader.ValueCursor.Offset += 4;
    return DecodeLong(bytes);
}

}  // namespace

uint32_t NextEntryValue(const uint8_t* entry) {
    FollowCursor(entry);
    uint32_t size = ValueSize(entry);
    if (size == 0) {
        Fail(StatusMalformed);
        return 0;
    }
    // 64-bit product: a count near 2^32 must not wrap into "fits the entry".
    uint64_t total = static_cast<uint64_t>(DecodeLong(entry + 4)) * size;
    uint32_t value = 0;
    if (total <= 4) {
        uint64_t at = Reader.ValueCursor.Offset;
        value = at + size <= 4 ? DecodeValue(entry + 8 + at, size) : 0;
    } else {
        uint8_t bytes[4];
        if (!ReadFromFile(entry, size, bytes)) return 0;
        value = DecodeValue(bytes, size);
    }
    Reader.ValueCursor.Offset += size;
    return value;
}

void CheckEntryValues(const uint8_t* entry) {
    uint32_t size = ValueSize(entry);
    if (size == 0) {
        Fail(StatusMalformed);
        return;
    }
    uint64_t total = static_cast<uint64_t>(DecodeLong(entry + 4)) * size;
    if (total > 4 && DecodeLong(entry + 8) + total > Reader.FileLength) Fail(StatusShortTransfer);
}

Rational FetchResolution(const uint8_t* entry) {
    uint16_t type = DecodeWord(entry + 2);
    if (type != TypeRational && type != TypeLong) {
        Fail(StatusMalformed);
        return Rational{0, 0};
    }
    // A single LONG stands in the entry itself: a whole number per unit.
    if (type == TypeLong && DecodeLong(entry + 4) == 1) return Rational{NextEntryValue(entry), 1};
    uint32_t numerator = NextRationalHalf(entry);
    uint32_t denominator = StatusCode == StatusOk ? NextRationalHalf(entry) : 0;
    return Rational{numerator, denominator};
}
