/*
 * Checks the Markdown renderer in three ways. A table fixes the exact output for small inputs, a
 * corpus of script and markup injections is checked by the structure of its output, and a JSON
 * file of CommonMark examples is compared string for string. For the corpus, the output is split
 * into tags, and their names, attributes and link schemes are held against fixed lists. The
 * splitter itself fails the test on a '<' that does not begin a well-formed tag, which is how
 * markup left unescaped in text is caught.
 */
#include "quorvalex_publisher/html.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "quorvalex_core/url.hpp"

namespace quorvalex_publisher {
namespace {

TEST(Html, RendersMarkdownWithOnlySafeLinksAndNoImagesOrRawHtml) {
  // Links keep an anchor for http, https and mailto destinations; relative paths, fragments and
  // other schemes leave just the link text. An email address in angle brackets also becomes plain
  // text, but a written mailto link keeps its anchor. Rows that put both forms on one line check
  // that the renderer tells them apart even there.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"[a](https://example.com/x)", "<p><a href=\"https://example.com/x\">a</a></p>\n"},
      {"[a](HTTP://example.com)", "<p><a href=\"HTTP://example.com\">a</a></p>\n"},
      {"[a](docs/page.md) [b](#top) [c](/root) [d](example.com)", "<p>a b c d</p>\n"},
      {"[d](data:text/plain,x) [f](file:///etc/passwd) [t](tel:+1) [g](ftp://h/x)",
       "<p>d f t g</p>\n"},
      {"![alt text](https://example.com/i.png)", "<p>alt text</p>\n"},
      {"![a *b*](i.png \"t\")", "<p>a <em>b</em></p>\n"},
      {"[![logo](i.png)](https://example.com)",
       "<p><a href=\"https://example.com\">logo</a></p>\n"},
      {"a <span>b</span>", "<p>a &lt;span&gt;b&lt;/span&gt;</p>\n"},
      {"<div>\nx\n</div>\n\nafter", "&lt;div&gt;\nx\n&lt;/div&gt;\n<p>after</p>\n"},
      {"> <div>y</div>\n> z", "<blockquote>\n&lt;div&gt;y&lt;/div&gt;\nz\n</blockquote>\n"},
      {"~~s~~ [^1] $x$", "<p>~~s~~ [^1] $x$</p>\n"},
      {"\"quotes\" -- and...", "<p>&quot;quotes&quot; -- and...</p>\n"},
      {"- [ ] task", "<ul>\n<li>[ ] task</li>\n</ul>\n"},
      {"a | b\n:-- | --:\nc | d",
       "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th align=\"right\">b</th>\n</tr>\n"
       "</thead>\n<tbody>\n<tr>\n<td align=\"left\">c</td>\n<td align=\"right\">d</td>\n</tr>\n"
       "</tbody>\n</table>\n"},
      {"a | b\nc | d", "<p>a | b\nc | d</p>\n"},
      {"<a@b.example>", "<p>a@b.example</p>\n"},
      {"> x <a@b.example>", "<blockquote>\n<p>x a@b.example</p>\n</blockquote>\n"},
      // Continuation lines whose columns the parser shifts: lazy, or indented.
      {"> x\nlazy <a@b.example>", "<blockquote>\n<p>x\nlazy a@b.example</p>\n</blockquote>\n"},
      {"x\n      more <a@b.example>", "<p>x\nmore a@b.example</p>\n"},
      {"- x\nlazy [a@b.example](mailto:a@b.example)",
       "<ul>\n<li>x\nlazy <a href=\"mailto:a@b.example\">a@b.example</a></li>\n</ul>\n"},
      // The same line holding the address as an autolink and as a written link.
      {"> x\nlazy <a@b.example> [a@b.example](mailto:a@b.example)",
       "<blockquote>\n<p>x\nlazy a@b.example <a href=\"mailto:a@b.example\">a@b.example</a></p>\n"
       "</blockquote>\n"},
      {"- x\n[a@b.example](MailTo:a@b.example) <a@b.example>",
       "<ul>\n<li>x\n<a href=\"MailTo:a@b.example\">a@b.example</a> a@b.example</li>\n</ul>\n"},
      {"`mailto:` <a@b.example>", "<p><code>mailto:</code> a@b.example</p>\n"},
      {"[m](mailto:a@b.example) <mailto:a@b.example>",
       "<p><a href=\"mailto:a@b.example\">m</a> "
       "<a href=\"mailto:a@b.example\">mailto:a@b.example</a></p>\n"},
      {"[a@b.example]\n\n[a@b.example]: mailto:a@b.example",
       "<p><a href=\"mailto:a@b.example\">a@b.example</a></p>\n"},
      {"<https://example.com/a>",
       "<p><a href=\"https://example.com/a\">https://example.com/a</a></p>\n"},
      {"[x](&#x68;ttps://e.example/?a=1&amp;b=2)",
       "<p><a href=\"https://e.example/?a=1&amp;b=2\">x</a></p>\n"},
      {"[x](https\\://e.example)", "<p><a href=\"https://e.example\">x</a></p>\n"},
      {"[x](java&#115;cript:alert(1)) [y](JAVASCRIPT:alert(1))", "<p>x y</p>\n"},
      {"[x](https://e.example \"a\\\"b\")",
       "<p><a href=\"https://e.example\" title=\"a&quot;b\">x</a></p>\n"},
      {"[r][ref]\n\n[ref]: /relative", "<p>r</p>\n"},
  };
  for (const auto& [markdown, expected] : cases) EXPECT_EQ(html(markdown), expected) << markdown;
}

// Every tag of the output, with its attributes, as the renderer writes them.
struct Tag {
  std::string name;
  // Values stay escaped as in the output, in the order written.
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Walks from one '<' to the next and reads a whole tag at each, closing tags included. Text
// between tags is skipped, so a '>' or a quote there goes unnoticed, but a stray '<' is a failure.
std::vector<Tag> tags_of(const std::string& output) {
  // The groups are the closing slash, the name, the attributes and the self-closing slash.
  // Attribute values may not hold a quote or an angle bracket, so a value that breaks out of its
  // quotes makes the match fail.
  static const std::regex tag(R"(<(/?)([a-z0-9]+)((?: [a-z]+="[^"<>]*")*) ?(/?)>)");
  static const std::regex attribute(R"( ([a-z]+)="([^"]*)\")");
  std::vector<Tag> tags;
  std::size_t next = 0;
  for (std::size_t at = output.find('<'); at != std::string::npos; at = output.find('<', next)) {
    std::smatch match;
    const std::string rest = output.substr(at);
    // match_continuous ties the match to this '<'. Without it the search could skip a malformed
    // tag and accept a later one.
    EXPECT_TRUE(std::regex_search(rest, match, tag, std::regex_constants::match_continuous))
        << "not a tag: " << rest.substr(0, 60);
    // Going on would loop forever: an empty match has length 0, so the next search would find the
    // same '<' again.
    if (match.empty()) return tags;
    Tag found{match[2], {}};
    // Needs a named copy, because the regex iterator keeps iterators into the string.
    const std::string attributes = match[3];
    for (std::sregex_iterator it(attributes.begin(), attributes.end(), attribute), end; it != end;
         ++it)
      found.attributes.emplace_back((*it)[1], (*it)[2]);
    tags.push_back(found);
    // The match is relative to rest, which starts at this offset of the output.
    next = at + match.length(0);
  }
  return tags;
}

std::string unescape_attribute(std::string text) {
  // The ampersand must come last. The text "&amp;lt;" stands for a literal "&lt;"; decoding the
  // ampersand first would go on to turn it into "<".
  for (const auto& [entity, character] :
       {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    // Resuming one past the replaced character keeps a decoded '&' from being read as the start of
    // another entity.
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string_view(entity).size(), character);
  }
  return text;
}

TEST(Html, HostileMarkdownYieldsOnlyWhitelistedMarkup) {
  const char* corpus[] = {
      "[x](javascript:alert(1)) [x](JaVaScRiPt:alert(1)) [x](  javascript:alert(1) )",
      "[x](<java\tscript:alert(1)>) [x](&#106;avascript:alert(1)) [x](java\\script:x)",
      "<javascript:alert(1)> <JAVASCRIPT:alert(1)> <vbscript:msgbox(1)>",
      "[x](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==) <data:text/html,<script>>",
      "<img src=x onerror=alert(1)> ![x\" onerror=\"alert(1)](https://e.example/i.png)",
      "<script>alert(1)</script>\n\n<SCRIPT SRC=https://e.example/x.js></SCRIPT>",
      "<style>body{display:none}</style><iframe src=\"https://e.example\"></iframe>",
      "<!-- comment --> <?php echo 1; ?> <![CDATA[ x ]]> <!DOCTYPE html>",
      "[x](https://e.example \"t\\\" onmouseover=\\\"alert(1)\") [y](https://e.example 'a\"b')",
      "```js\" onclick=\"alert(1)\n<script>\n```",
      "~~~ \"><script>alert(1)</script>\ncode\n~~~",
      "[ref]\n\n[ref]: javascript:alert(1) \"title\"",
      "| a | <b onclick=x> |\n|---|---|\n| [x](javascript:y) | ![i](https://e.example/i.png) |",
      "<a href=\"https://e.example\" onclick=\"x\">raw</a> <https://e.example/\"onmouseover=\"x>",
      "[x](https://e.example/\"><script>alert(1)</script>)",
      "[x](mailto:a@b.example?subject=\"><svg/onload=alert(1)>)",
  };
  // There is no img here, so images in the corpus have to come out as their alternative text.
  const std::set<std::string> allowed_tags{
      "p",    "h1", "h2",     "h3", "h4", "h5", "h6",    "blockquote", "ul",    "ol", "li", "pre",
      "code", "em", "strong", "a",  "hr", "br", "table", "thead",      "tbody", "tr", "th", "td"};
  // Pairs, not bare names: title is accepted on a link but would fail on a table cell.
  const std::set<std::pair<std::string, std::string>> allowed_attributes{
      {"a", "href"},     {"a", "title"},  {"ol", "start"},
      {"code", "class"}, {"th", "align"}, {"td", "align"}};
  for (const char* markdown : corpus) {
    const std::string output = html(markdown);
    for (const Tag& tag : tags_of(output)) {
      EXPECT_TRUE(allowed_tags.contains(tag.name)) << tag.name << " in " << output;
      for (const auto& [name, value] : tag.attributes) {
        EXPECT_TRUE(allowed_attributes.contains({tag.name, name})) << name << " in " << output;
        if (name != "href") continue;
        // The attribute is decoded first, so the scheme is judged on the address a browser would
        // follow and not on its escaped form.
        const auto destination = quorvalex_core::url::parse(unescape_attribute(value));
        // Fatal, because the next check dereferences the parsed URL.
        ASSERT_TRUE(destination) << value;
        EXPECT_TRUE(destination->scheme == "http" || destination->scheme == "https" ||
                    destination->scheme == "mailto")
            << value;
      }
    }
  }
}

TEST(Html, CommonMarkExamplesRenderAsTheReferenceDoes) {
  // The macro has to expand to a string literal, since it is joined to the file name at compile
  // time.
  std::ifstream file(QUORVALEX_PUBLISHER_TEST_DATA "/commonmark_examples.json");
  ASSERT_TRUE(file);
  const auto examples = nlohmann::json::parse(file).at("examples");
  // Guards against a cut-down data file: with an empty list the loop below would pass without
  // checking anything.
  ASSERT_GT(examples.size(), 400u);
  for (const auto& example : examples) {
    EXPECT_EQ(html(example.at("markdown").get<std::string>()),
              example.at("html").get<std::string>())
        << "example " << example.at("number") << " (" << example.at("section").get<std::string>()
        << ")";
  }
}

}  // namespace
}  // namespace quorvalex_publisher
