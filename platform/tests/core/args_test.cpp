/*
 * Checks Args from text to typed value: which getter accepts what, the exact error sentences, and
 * which texts are refused outright. Most tests build their Args through parsed, which uses one
 * fixed command name so that the sentences can be compared in full. Byte arrays get the widest
 * table, because they can be read by the prescan or by the JSON parser and both have to agree.
 */
#include "quorvalex_platform/args.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvalex_platform {
namespace {

Args parsed(const std::string& text) {
  auto args = Args::parse("save_document", text);
  EXPECT_TRUE(args.ok()) << text;
  return std::move(args).value();
}

TEST(Args, TypedValuesAndTheirErrorSentences) {
  Args args = parsed(R"({"text":"hello","saveAs":true,"id":4,"neg":-1,"float":4.0,"none":null,"big":[1,300]})");
  EXPECT_EQ(args.string("text").value(), "hello");
  EXPECT_TRUE(args.boolean("saveAs").value());
  EXPECT_EQ(args.unsigned_integer("id").value(), 4u);

  const std::string missing = "The command \"save_document\" needs the argument \"absent\".";
  EXPECT_EQ(args.string("absent").error(), missing);
  EXPECT_EQ(args.boolean("text").error(), "The argument \"text\" of the command \"save_document\" must be true or false.");
  // The value 4.0 equals an integer but is stored as a float, and a present null is a wrong type,
  // not a missing argument.
  for (const char* key : {"neg", "float", "text", "none"}) {
    EXPECT_EQ(args.unsigned_integer(key).error(),
              "The argument \"" + std::string(key) + "\" of the command \"save_document\" must be an unsigned integer.");
  }
  EXPECT_FALSE(args.string("none").ok());
  // The 300 turns an array begun as bytes into ordinary JSON; it is present either way, yet no
  // string.
  EXPECT_FALSE(args.string("big").ok());
}

TEST(Args, ByteArraysComeStraightAsBytes) {
  struct Case {
    const char* json;
    bool ok;
    std::vector<std::uint8_t> bytes;
  };
  // Some rows aim at the prescan: brackets and an escaped quote inside a string, a "bytes" key in
  // a nested object that must not count as the top one, and [1000], whose first three digits alone
  // would not show the overflow. The two rows with a repeated key check that the later value
  // replaces the earlier one across both stores.
  const Case cases[] = {
      {R"({"bytes":[]})", true, {}},
      {R"({"bytes":[0,1,255]})", true, {0, 1, 255}},
      {R"({"bytes":[0,256]})", false, {}},
      {R"({"bytes":[0,-1]})", false, {}},
      {R"({"bytes":[0,1.0]})", false, {}},
      {R"({"bytes":[0,"1"]})", false, {}},
      {R"({"bytes":[0,[1]]})", false, {}},
      {R"({"bytes":"AAE="})", false, {}},
      {R"({"bytes":null})", false, {}},
      {R"({"bytes":[1],"bytes":"later wins"})", false, {}},
      {R"({"bytes":"first","bytes":[7]})", true, {7}},
      {"{\"bytes\":[ 1 ,\n2\t, 3 ]}", true, {1, 2, 3}},
      {R"({"bytes":[1000]})", false, {}},
      {R"({"bytes":[1e2]})", false, {}},
      {R"({"t":"]\"[9]","bytes":[5],"u":"[","n":[4,"x"]})", true, {5}},
      {R"({"o":{"bytes":[1]},"bytes":[6],"p":[[2]]})", true, {6}},
  };
  for (const auto& c : cases) {
    Args args = parsed(c.json);
    auto bytes = args.bytes("bytes");
    ASSERT_EQ(bytes.ok(), c.ok) << c.json;
    if (c.ok) {
      EXPECT_EQ(bytes.value(), c.bytes) << c.json;
    } else {
      EXPECT_EQ(bytes.error(),
                "The argument \"bytes\" of the command \"save_document\" must be an array of numbers from 0 to 255.")
          << c.json;
    }
  }
  EXPECT_EQ(parsed("{}").bytes("bytes").error(), "The command \"save_document\" needs the argument \"bytes\".");
}

TEST(Args, ArraysAndObjectsOtherThanBytesStayJson) {
  Args args = parsed(R"({"sources":["a.png","b.png"],"empty":[],"request":{"op":"list","ids":[1,2]},"mixed":[1,"x"]})");
  EXPECT_EQ(args.strings("sources").value(), (std::vector<std::string>{"a.png", "b.png"}));
  // An empty array is held as bytes, so strings has to accept it from there.
  EXPECT_TRUE(args.strings("empty").value().empty());
  EXPECT_FALSE(args.strings("mixed").ok());
  auto request = args.object("request");
  ASSERT_TRUE(request.ok());
  // The keys come out sorted because nlohmann's default object orders them. The ids stay JSON, as
  // only arrays directly under the root become bytes.
  EXPECT_EQ(request.value().dump(), R"({"ids":[1,2],"op":"list"})");
  EXPECT_FALSE(args.object("sources").ok());
  EXPECT_EQ(args.optional_string("absent").value(), std::nullopt);
  EXPECT_FALSE(args.optional_string("sources").ok());
}

// The broken arrays matter most: if the prescan replaced [01] or [1,] with "[]", the parser would
// never see the fault. In the last text [1] is lifted, but the missing brace still fails the
// parse.
TEST(Args, OnlyOneJsonObjectIsArguments) {
  for (const char* text : {"", "[]", "[1,2]", "null", "\"text\"", "4", "{\"a\":1", "{} {}", "{\"a\":1}x",
                           "{\"b\":[01]}", "{\"b\":[1,]}", "{\"b\":[,1]}", "{\"b\":[1 2]}", "{\"b\":[1]"}) {
    auto args = Args::parse("pending_open", text);
    ASSERT_FALSE(args.ok()) << text;
    EXPECT_EQ(args.error(), "The arguments of the command \"pending_open\" must be one JSON object.");
  }
}

TEST(Args, BytesRoundTripThroughTheirJsonText) {
  Bytes all;
  // Covers one, two and three digit numbers and both ends of the range.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  std::string json = bytes_to_json(all);
  EXPECT_EQ(json.substr(0, 9), "[0,1,2,3,");
  Args args = parsed("{\"bytes\":" + json + "}");
  EXPECT_EQ(args.bytes("bytes").value(), all);
  EXPECT_EQ(bytes_to_json({}), "[]");
}

}  // namespace
}  // namespace quorvalex_platform
