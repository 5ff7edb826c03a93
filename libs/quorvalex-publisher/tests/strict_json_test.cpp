#include "quorvalex_publisher/strict_json.hpp"

#include <gtest/gtest.h>

namespace sj = quorvalex_publisher::strict_json;
using nlohmann::json;

namespace probe {

enum class Colour { red, green };
constexpr std::array<std::string_view, 2> colour_names{"red", "green"};

bool read(const json& v, Colour& out) { return sj::read_enum(v, colour_names, out); }

// One field of each presence rule.
struct Probe {
  Colour colour = Colour::red;
  std::uint8_t small = 0;
  std::optional<std::string> note;
  std::vector<std::string> tags;
};

bool read(const json& v, Probe& out) {
  static constexpr std::array fields{
      sj::field<&Probe::colour>("colour"),
      sj::field<&Probe::small>("small"),
      sj::field<&Probe::note>("note", sj::Absent::default_in_object),
      sj::field<&Probe::tags>("tags", sj::Absent::default_value),
  };
  return sj::read_record(v, sj::UnknownKeys::refuse, fields, out);
}

}  // namespace probe

TEST(StrictJson, ParseStrictRefusesWhatJsonTextDoesNotAllow) {
  struct Case {
    std::string bytes;
    bool readable;
  };
  const Case cases[] = {
      {R"({"a":1})", true},
      {" \n{\"a\":1}\t ", true},
      {"", false},
      {"   ", false},
      {R"({"a":1} {"a":1})", false},
      {R"({"a":1}x)", false},
      {"\xEF\xBB\xBF{\"a\":1}", false},
      {R"({"a":1,"a":1})", false},
      {R"({"a":[{"b":1,"c":{"d":1,"d":2}}]})", false},
      {R"([{"a":1},{"a":1}])", true},  // the same key in sibling objects is fine
      {R"({"a":{"a":1}})", true},
      {"\"\\ud800\"", false},
      {"\"\xff\"", false},
      {std::string("{\"a\":1}\0{", 9), false},  // a NUL must not end the input early
      {std::string("{\"a\":1}\0", 8), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sj::parse_strict(c.bytes).has_value(), c.readable) << c.bytes;
  }
}

TEST(StrictJson, RecordRules) {
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"colour":"green","small":7})", true},
      {R"({"colour":{"green":null},"small":7})", true},
      {R"({"colour":{"green":0},"small":7})", false},
      {R"({"colour":{"green":null,"red":null},"small":7})", false},
      {R"({"colour":"Green","small":7})", false},
      {R"({"colour":"green"})", false},
      {R"({"colour":"green","small":255})", true},
      {R"({"colour":"green","small":256})", false},
      {R"({"colour":"green","small":-1})", false},
      {R"({"colour":"green","small":-0})", false},
      {R"({"colour":"green","small":0})", true},
      {R"({"colour":"green","small":4.0})", false},
      {R"({"colour":"green","small":4e0})", false},
      {R"({"colour":"green","small":"4"})", false},
      {R"({"colour":"green","small":true})", false},
      {R"({"colour":"green","small":1,"note":null,"tags":[]})", true},
      {R"({"colour":"green","small":1,"note":1})", false},
      {R"({"colour":"green","small":1,"tags":[null]})", false},
      {R"({"colour":"green","small":1,"extra":1})", false},
      {R"(["green",1,null])", true},
      {R"(["green",1,null,["x"]])", true},
      {R"(["green",1])", false},  // note may only be left off in the object form
      {R"(["green",1,null,[],0])", false},
      {R"("green")", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sj::read_bytes<probe::Probe>(c.text).has_value(), c.readable) << c.text;
  }
  auto read = sj::read_bytes<probe::Probe>(R"(["green",9,"n",["a","b"]])");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->colour, probe::Colour::green);
  EXPECT_EQ(read->small, 9);
  EXPECT_EQ(read->note, "n");
  EXPECT_EQ(read->tags, (std::vector<std::string>{"a", "b"}));
}

TEST(StrictJson, ValuesBuiltInCodeFollowTheSameRules) {
  std::uint64_t n = 0;
  EXPECT_TRUE(sj::read(json(5), n));  // a signed integer that is not negative
  EXPECT_EQ(n, 5u);
  EXPECT_FALSE(sj::read(json(-5), n));
  EXPECT_FALSE(sj::read(json(5.0), n));
  std::map<std::string, std::string> map;
  EXPECT_TRUE(sj::read(json{{"a", "1"}}, map));
  EXPECT_FALSE(sj::read(json{{"a", nullptr}}, map));
  EXPECT_FALSE(sj::read(json::array(), map));
}
