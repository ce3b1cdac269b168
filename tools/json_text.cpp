#include "json_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at text[at], or 0 when the bytes
// there are not one (stray continuation, overlong form, surrogate, past
// U+10FFFF, cut short).
size_t Utf8Length(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    // Lead byte ranges; C0, C1 and F5 to FF never begin a sequence.
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return 0;
    const uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    const uint32_t low = kLowest[length];
    uint32_t code = lead & (0x7Fu >> length);
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else if (byte >= 0x80) {
            // A byte that is not part of well-formed UTF-8 (a file name in
            // another encoding) becomes U+FFFD, the replacement character.
            const size_t length = Utf8Length(text, at);
            if (length == 0) {
                out += "\\ufffd";
                at += 1;
            } else {
                out.append(text, at, length);
                at += length;
            }
            continue;
        } else {
            out += c;
        }
        at += 1;
    }
    return out + "\"";
}
