/*
 * Checks the text that passes between the page and the native side: splitting an incoming message,
 * building the injected scripts, and serving assets. The script tests look for exact pieces of the
 * generated text, because quoting is what can go wrong there. The asset tests cover content types
 * by extension and the refusal of a bad bundle.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gtk/asset_table.hpp"
#include "gtk/bridge_script.hpp"

namespace quorvalex_platform {
namespace {

TEST(BridgeMessage, TokenNameAndArgumentsOnePerLine) {
  BridgeMessage message;
  // The \n inside the arguments is a backslash and an n, not a line break, so the message still
  // has three lines.
  ASSERT_TRUE(parse_bridge_message("t0k\n\"save_document\"\n{\"text\":\"a\\nb\"}", message));
  EXPECT_EQ(message.token, "t0k");
  EXPECT_EQ(message.name, "save_document");
  EXPECT_EQ(message.args_json, "{\"text\":\"a\\nb\"}");

  // These lack a line, have a name that is not a JSON string, or break the name's string with a
  // real line break.
  for (const char* broken : {"", "token only", "t\n\"name\"", "t\nname\n{}", "t\n42\n{}", "t\n\"a\nb\"\n{}"}) {
    EXPECT_FALSE(parse_bridge_message(broken, message)) << broken;
  }
}

TEST(BridgeScript, CarriesItsTokenAsAJsonString) {
  std::string script = bridge_script("abc\"def", {});
  // The quote in the token has to arrive escaped, or it would end the string literal in the
  // script.
  EXPECT_NE(script.find(R"(const token = "abc\"def";)"), std::string::npos);
  EXPECT_EQ(script.find("@TOKEN@"), std::string::npos);
  EXPECT_EQ(event_script("request-open"), "window.__quorvalexDispatch && window.__quorvalexDispatch(\"request-open\", null);");
}

TEST(BridgeScript, CarriesTheFontFamiliesAsOneLineOfAsciiJson) {
  const std::vector<std::string> families = {
      "DejaVu Sans", "Say \"Hi\"", "back\\slash", "</script><script>alert(1)</script>", "line\xe2\x80\xa8sep\xe2\x80\xa9para",
      "new\nline", "\xe6\x96\x87\xe6\xb3\x89\xe9\xa9\x9b", "');alert(1);('"};
  std::string script = bridge_script("t", families);
  const std::string start = "const fontFamilies = Object.freeze(";
  auto from = script.find(start);
  ASSERT_NE(from, std::string::npos);
  from += start.size();
  // The literal ends at the first ");" followed by a line break. One family contains ");" itself,
  // but a line break inside a name is escaped, so the cut cannot fall within the list.
  const std::string literal = script.substr(from, script.find(");\n", from) - from);
  // Read as unsigned char, so bytes above 0x7f fail the upper bound and do not turn negative.
  for (unsigned char c : literal) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << literal;
  // Parsing back to the same names shows that the escaping loses nothing.
  EXPECT_EQ(nlohmann::json::parse(literal), nlohmann::json(families));

  // A name that is no UTF-8 still leaves valid JSON.
  script = bridge_script("t", {"bad\xff\xfe"});
  EXPECT_NE(script.find("const fontFamilies = Object.freeze([\"bad\\ufffd\\ufffd\"]);"), std::string::npos);
}

TEST(AssetTypes, ByExtensionInAnyCase) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The last rows have no extension: a plain name, and a name whose only dot comes first. Both
  // fall back to the general binary type.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/favicon.svg", "image/svg+xml"},
      {"/assets/index-x1.css", "text/css"},
      {"/assets/index-x1.js", "text/javascript"},
      {"/ocr/worker.min.MJS", "text/javascript"},
      {"/pdfjs/wasm/openjpeg.wasm", "application/wasm"},
      {"/pdfjs/cmaps/data.json", "application/json"},
      {"/fonts/QuorvalexPDFSans-Bold.ttf", "font/ttf"},
      {"/notices/LICENSE.txt", "text/plain"},
      {"/ocr/eng.traineddata.gz", "application/octet-stream"},
      {"/pdfjs/cmaps/78-EUC-H.bcmap", "application/octet-stream"},
      {"/notices/LICENSE", "application/octet-stream"},
      {"/.html", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(AssetTable, RefusesBytesThatAreNoBundle) {
  static const char kJunk[] = "not a resource bundle at all";
  auto table = AssetTable::from_bundle(kJunk, sizeof kJunk);
  ASSERT_FALSE(table.ok());
  EXPECT_NE(table.error().find("damaged"), std::string::npos);
}

}  // namespace
}  // namespace quorvalex_platform
