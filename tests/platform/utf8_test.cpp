#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vellisk {
namespace {

// UTF-16 text as both settings files and USB string descriptors carry it.
TEST(Utf16ToUtf8, PairsSurrogatesReplacesLoneOnesAndKeepsEachCallersEnd) {
    using namespace std::string_literals;
    // "Aé€𝄞" little-endian, then a lone high surrogate and an odd last byte.
    const std::string le = "A\0\xE9\0\xAC\x20\x34\xD8\x1E\xDD\x00\xD8\x7F"s;
    EXPECT_EQ(Utf16ToUtf8(le), "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBD");
    const std::string be = "\0A\xD8\x34\xDD\x1E\xDC\x00"s;
    EXPECT_EQ(Utf16ToUtf8(be, {.bigEndian = true}), "A\xF0\x9D\x84\x9E\xEF\xBF\xBD");

    // A zero unit is a character of its own for a file, and the end of a device's padded string.
    const std::string padded = "O\0K\0\0\0X\0"s;
    EXPECT_EQ(Utf16ToUtf8(padded), "OK\0X"s);
    EXPECT_EQ(Utf16ToUtf8(padded, {.stopAtZero = true}), "OK");
    EXPECT_EQ(Utf16ToUtf8("\x00\xD8\0\0"s, {.stopAtZero = true}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vellisk
