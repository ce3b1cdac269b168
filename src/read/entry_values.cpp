#include "read/entry_values.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/byte_order.h"
#include "read/reader_state.h"
#include "tiff/tiff_codes.h"

namespace {

struct ValueType {
    uint32_t Size;  // bytes of one value; 0 for a type whose values are not read
    bool Signed;
};

// The 8-byte types belong to BigTIFF only; the signed ones to the size fields.
ValueType TypeOf(const uint8_t* entry, bool sizeTag) {
    const bool big = Reader.BigTiff != 0;
    switch (DecodeWord(entry + 2)) {
        case TypeByte: return ValueType{1, false};
        case TypeShort: return ValueType{2, false};
        case TypeLong: return ValueType{4, false};
        case TypeLong8:
        case TypeIfd8: return ValueType{big ? 8u : 0u, false};
        case TypeSignedShort: return ValueType{sizeTag ? 2u : 0u, true};
        case TypeSignedLong: return ValueType{sizeTag ? 4u : 0u, true};
        case TypeSignedLong8: return ValueType{sizeTag && big ? 8u : 0u, true};
        default: return ValueType{0, false};
    }
}

uint32_t FieldSize() { return Reader.BigTiff ? 8 : 4; }

const uint8_t* FieldBytes(const uint8_t* entry) { return entry + (Reader.BigTiff ? 12 : 8); }

uint64_t FieldOffset(const uint8_t* entry) {
    return Reader.BigTiff ? DecodeLong8(FieldBytes(entry)) : DecodeLong(FieldBytes(entry));
}

void FollowCursor(const uint8_t* entry) {
    if (Reader.ValueCursor.Entry != entry) Reader.ValueCursor = ValueCursorRecord{entry, 0};
}

uint64_t DecodeValue(const uint8_t* p, uint32_t size) {
    if (size == 1) return p[0];
    if (size == 2) return DecodeWord(p);
    return size == 4 ? DecodeLong(p) : DecodeLong8(p);
}

// A signed value of size bytes (as DecodeValue gave it) is negative when its
// top bit is set.
bool Negative(uint64_t v, uint32_t size) { return (v >> (8 * size - 1)) != 0; }

// Reads size bytes at the entry's next value position in the file.
bool ReadFromFile(const uint8_t* entry, uint32_t size, uint8_t* out) {
    if (Reader.ValueCursor.Offset == 0 && !SeekInput(FieldOffset(entry))) {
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

// The next of `units` values of size bytes that the entry holds. Values past
// the ones in the field read as 0.
uint64_t NextUnit(const uint8_t* entry, uint32_t size, uint64_t units) {
    FollowCursor(entry);
    // units is at most twice a 32-bit count and size at most 8: no wrap.
    uint64_t total = units * size;
    uint64_t value = 0;
    if (total <= FieldSize()) {
        uint64_t at = Reader.ValueCursor.Offset;
        value = at + size <= FieldSize() ? DecodeValue(FieldBytes(entry) + at, size) : 0;
    } else {
        uint8_t bytes[8];
        if (!ReadFromFile(entry, size, bytes)) return 0;
        value = DecodeValue(bytes, size);
    }
    Reader.ValueCursor.Offset += size;
    return value;
}

// The next value; *negative says a signed one was below 0 (its result 0).
uint64_t NextValue(const uint8_t* entry, bool sizeTag, bool* negative) {
    *negative = false;
    ValueType type = TypeOf(entry, sizeTag);
    if (type.Size == 0) {
        FollowCursor(entry);
        Fail(StatusMalformed);
        return 0;
    }
    uint64_t v = NextUnit(entry, type.Size, EntryCount(entry));
    *negative = type.Signed && Negative(v, type.Size);
    return *negative ? 0 : v;
}

uint64_t NextOrRefuse(const uint8_t* entry, bool sizeTag) {
    bool negative = false;
    uint64_t v = NextValue(entry, sizeTag, &negative);
    if (negative) Fail(StatusMalformed);
    return v;
}

}  // namespace

uint32_t EntrySize() { return Reader.BigTiff ? 20 : 12; }

uint32_t EntryCount(const uint8_t* entry) {
    if (!Reader.BigTiff) return DecodeLong(entry + 4);
    uint64_t count = DecodeLong8(entry + 4);
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

bool SeekInput(uint64_t at) { return FileSeek(Reader.InputFile, at); }

uint64_t NextEntryValue(const uint8_t* entry) { return NextOrRefuse(entry, false); }

uint64_t NextSizeValue(const uint8_t* entry) { return NextOrRefuse(entry, true); }

bool NextRecordedValue(const uint8_t* entry, bool sizeTag, uint64_t* value) {
    bool negative = false;
    *value = NextValue(entry, sizeTag, &negative);
    return !negative && StatusCode == StatusOk;
}

uint8_t EntryValuesReadable(const uint8_t* entry, bool sizeTag) {
    uint32_t size = TypeOf(entry, sizeTag).Size;
    if (size == 0) return StatusMalformed;
    uint64_t total = static_cast<uint64_t>(EntryCount(entry)) * size;
    if (total <= FieldSize()) return StatusOk;
    uint64_t at = FieldOffset(entry);
    return total > Reader.FileLength || at > Reader.FileLength - total ? StatusShortTransfer : StatusOk;
}

void CheckEntryValues(const uint8_t* entry) {
    uint8_t verdict = EntryValuesReadable(entry, false);
    if (verdict != StatusOk) Fail(verdict);
}

Rational FetchResolution(const uint8_t* entry) {
    uint16_t type = DecodeWord(entry + 2);
    uint64_t count = EntryCount(entry);
    if (type == TypeRational) {
        uint64_t numerator = NextUnit(entry, 4, 2 * count);
        uint64_t denominator = StatusCode == StatusOk ? NextUnit(entry, 4, 2 * count) : 0;
        return Rational{static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)};
    }
    if (type != TypeShort && type != TypeLong) {
        Fail(StatusMalformed);
        return Rational{0, 0};
    }
    // One whole number per unit, or two as numerator and denominator.
    uint32_t size = type == TypeShort ? 2 : 4;
    uint64_t numerator = NextUnit(entry, size, count);
    uint64_t denominator = count == 1 ? 1 : StatusCode == StatusOk ? NextUnit(entry, size, count) : 0;
    return Rational{static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)};
}
