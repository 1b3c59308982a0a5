#pragma once
// UTF-8 out of code points and out of UTF-16 text (settings files saved as UTF-16, USB string
// descriptors).
#include <cstdint>
#include <string>
#include <string_view>

namespace vellisk {

// Appends the code point c to out as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t c);

struct Utf16Options {
    bool bigEndian = false;
    bool stopAtZero = false;  // a zero code unit ends the text (devices pad their strings so)
};

// The UTF-16 code units in `bytes` (an odd last byte is dropped) as UTF-8; a surrogate without its
// partner becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, Utf16Options options = {});

}  // namespace vellisk
