#include "quorvalex_publisher/html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "quorvalex_core/url.hpp"

namespace quorvalex_publisher {
namespace {

struct ParserDeleter {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};

cmark_syntax_extension* table_extension() {
  static cmark_syntax_extension* const table = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return cmark_find_syntax_extension("table");
  }();
  return table;
}

std::string_view literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? text : "";
}

// The escaping the renderer applies to text.
std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// An email autolink ("<a@b.example>") gets the destination "mailto:" plus
// its text from the parser, although what was written is the bare address;
// only the source shows it apart from a link written with that destination.
// The text's own position is used: the parser misplaces autolinks inside
// containers.
bool is_email_autolink(cmark_node* link, const std::vector<std::string_view>& lines) {
  const std::string_view url = cmark_node_get_url(link);
  cmark_node* text = cmark_node_first_child(link);
  if (!url.starts_with("mailto:") || !text || cmark_node_next(text) ||
      cmark_node_get_type(text) != CMARK_NODE_TEXT || literal(text) != url.substr(7))
    return false;
  const int line = cmark_node_get_start_line(text);
  const int first = cmark_node_get_start_column(text);
  const int last = cmark_node_get_end_column(text);
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return false;
  const std::string_view source = lines[line - 1];
  const auto framed_by = [&](char open, char close) {
    return first >= 2 && last >= first && static_cast<std::size_t>(last) < source.size() &&
           source[first - 2] == open && source[last] == close;
  };
  if (framed_by('<', '>')) return true;
  if (framed_by('[', ']')) return false;
  // The parser shifts the columns of some continuation lines (a lazy line
  // without the quote's marker, an indented line); then the line tells,
  // unless it holds the address both in angle brackets and as a written link.
  const std::string address(literal(text));
  return source.find("<" + address + ">") != std::string_view::npos &&
         source.find("[" + address + "]") == std::string_view::npos;
}

bool allowed_destination(cmark_node* link, const std::vector<std::string_view>& lines) {
  const auto destination = quorvalex_core::url::parse(cmark_node_get_url(link));
  if (!destination) return false;
  const std::string& scheme = destination->scheme;
  if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
  return !is_email_autolink(link, lines);
}

// The parent of a link, an image or raw HTML always takes what replaces it
// (inlines for inlines, a block for a block); anything else is a fault.
void insert_before(cmark_node* node, cmark_node* sibling) {
  if (!cmark_node_insert_before(node, sibling))
    throw std::logic_error("markdown filter: node refused by its parent");
}

// Moves the children of `node` to its place and removes it.
void unwrap(cmark_node* node) {
  while (cmark_node* child = cmark_node_first_child(node)) insert_before(node, child);
  cmark_node_free(node);
}

void replace(cmark_node* node, cmark_node* replacement) {
  std::unique_ptr<cmark_node, NodeDeleter> owned(replacement);
  insert_before(node, owned.get());
  owned.release();  // now part of the tree
  cmark_node_free(node);
}

void filter(cmark_node* root, const std::vector<std::string_view>& lines) {
  // Collected first: the tree changes below would upset a running iterator.
  std::vector<cmark_node*> nodes;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;)
    if (event == CMARK_EVENT_ENTER) nodes.push_back(cmark_iter_get_node(iter));
  cmark_iter_free(iter);

  for (cmark_node* node : nodes) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_LINK:
        if (!allowed_destination(node, lines)) unwrap(node);
        break;
      case CMARK_NODE_IMAGE:
        unwrap(node);
        break;
      case CMARK_NODE_HTML_INLINE: {
        cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
        cmark_node_set_literal(text, std::string(literal(node)).c_str());
        replace(node, text);
        break;
      }
      case CMARK_NODE_HTML_BLOCK: {
        // A block of its own that prints the markup as text, with no
        // paragraph around it.
        cmark_node* block = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
        cmark_node_set_on_enter(block, escape_text(literal(node)).c_str());
        replace(node, block);
        break;
      }
      default:
        break;
    }
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const std::size_t skip = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    text.remove_prefix(end + skip);
  }
  return lines;
}

}  // namespace

std::string html(std::string_view markdown) {
  const int options = CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8;
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(options));
  cmark_parser_attach_syntax_extension(parser.get(), table_extension());
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));

  filter(root.get(), split_lines(markdown));

  std::unique_ptr<char, decltype(&std::free)> rendered(
      cmark_render_html(root.get(), options, cmark_parser_get_syntax_extensions(parser.get())),
      std::free);
  return rendered ? std::string(rendered.get()) : std::string();
}

}  // namespace quorvalex_publisher
