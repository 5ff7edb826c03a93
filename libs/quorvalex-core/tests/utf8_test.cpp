/*
 * Checks strict decoding, which reports the first invalid sequence with its length and index, and
 * lossy decoding, which replaces invalid bytes and goes on. Both measure an invalid sequence the
 * same way, by the longest prefix that could still have begun a valid character.
 */
#include "quorvalex_core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace utf8 = quorvalex_core::utf8;

TEST(Utf8, DecoderMessagesMeasureTheMaximalSubpart) {
  struct Case {
    std::string bytes;
    const char* message;  // nullptr: valid
  };
  // The second byte decides the length: E0 80, ED A0 and F4 90 can begin no character, so only 1
  // byte counts, while F0 90 80 can and counts as 3. "Incomplete" is reported only when the input
  // ends inside such a prefix.
  const Case cases[] = {
      {"plain", nullptr},
      {"\xEF\xBB\xBF" "bom", nullptr},
      {"\xF0\x9F\x98\x80", nullptr},
      {"a\xFF" "b", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xE0\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xF0\x90\x80\x41", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"abc\xC3", "incomplete utf-8 byte sequence from index 3"},
      {"\xE2\x82", "incomplete utf-8 byte sequence from index 0"},
      {"x\xF0\x90\x80", "incomplete utf-8 byte sequence from index 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "valid");
    auto decoded = utf8::decode_strict(c.bytes);
    if (!c.message) {
      ASSERT_TRUE(decoded.ok());
      EXPECT_EQ(decoded.value(), c.bytes);
    } else {
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error().kind, quorvalex_core::ErrorKind::InvalidData);
      EXPECT_EQ(decoded.error().message, c.message);
    }
  }
}

TEST(Utf8, LossyPutsOneReplacementPerMaximalInvalidSubsequence) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(utf8::to_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
  // The three bytes form one valid prefix and give one replacement; the "A" that broke it is kept.
  EXPECT_EQ(utf8::to_lossy("a\xF0\x90\x80\x41"), "a" + fffd + "A");
  EXPECT_EQ(utf8::to_lossy("\xE0\x80"), fffd + fffd);
  EXPECT_EQ(utf8::to_lossy("\xFF\xFE"), fffd + fffd);
  EXPECT_EQ(utf8::to_lossy("end\xE2\x82"), "end" + fffd);
}
