#include "quorvalex_publisher/html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ascii.hpp"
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

// The links of a tree, in document order.
std::vector<cmark_node*> links_of(cmark_node* root) {
  std::vector<cmark_node*> links;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_LINK) links.push_back(node);
  }
  cmark_iter_free(iter);
  return links;
}

// A link to "mailto:" plus exactly its own text: an email autolink ("<a@b.example>"),
// or a link written that way.
bool may_be_email_autolink(cmark_node* link) {
  const std::string_view url = cmark_node_get_url(link);
  cmark_node* text = cmark_node_first_child(link);
  return url.starts_with("mailto:") && text && !cmark_node_next(text) &&
         cmark_node_get_type(text) == CMARK_NODE_TEXT && literal(text) == url.substr(7);
}

// "mailto:" in any letter case, as the same number of other letters.
std::string without_mailto(std::string_view markdown) {
  constexpr std::string_view scheme = "mailto:";
  std::string text(markdown);
  for (std::size_t at = 0; at + scheme.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < scheme.size() && ascii::lower(text[at + i]) == scheme[i]) ++i;
    if (i == scheme.size()) text.replace(at, scheme.size(), "mailtx:");
  }
  return text;
}

// The tree, with the parser whose extensions render it.
struct Parsed {
  std::unique_ptr<cmark_parser, ParserDeleter> parser;
  std::unique_ptr<cmark_node, NodeDeleter> root;
};

Parsed parse(std::string_view markdown, int options) {
  Parsed parsed{std::unique_ptr<cmark_parser, ParserDeleter>(cmark_parser_new(options)), nullptr};
  cmark_parser_attach_syntax_extension(parsed.parser.get(), table_extension());
  cmark_parser_feed(parsed.parser.get(), markdown.data(), markdown.size());
  parsed.root.reset(cmark_parser_finish(parsed.parser.get()));
  return parsed;
}

// The parser gives an email autolink the destination "mailto:" plus the address, as if
// written so, and keeps no other mark of it. Parsed again with every written "mailto:"
// spelled otherwise (which changes no structure: the same links come in the same order),
// only the parser's own autolinks still begin with "mailto:". A written destination
// that spells "mailto:" through escapes stays so too and becomes text: the safe side.
std::vector<bool> email_autolinks(std::string_view markdown, int options,
                                  const std::vector<cmark_node*>& links) {
  std::vector<bool> autolink(links.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < links.size(); ++i) {
    autolink[i] = may_be_email_autolink(links[i]);
    any = any || autolink[i];
  }
  if (!any) return autolink;
  const auto respelled = parse(without_mailto(markdown), options);
  const std::vector<cmark_node*> counterparts = links_of(respelled.root.get());
  if (counterparts.size() != links.size()) return autolink;
  for (std::size_t i = 0; i < links.size(); ++i)
    autolink[i] = autolink[i] && std::string_view(cmark_node_get_url(counterparts[i])).starts_with("mailto:");
  return autolink;
}

bool allowed_destination(cmark_node* link) {
  const auto destination = quorvalex_core::url::parse(cmark_node_get_url(link));
  if (!destination) return false;
  const std::string& scheme = destination->scheme;
  return scheme == "http" || scheme == "https" || scheme == "mailto";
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

void filter(cmark_node* root, const std::vector<bool>& email_autolink) {
  // Collected first: the tree changes below would upset a running iterator.
  std::vector<cmark_node*> nodes;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;)
    if (event == CMARK_EVENT_ENTER) nodes.push_back(cmark_iter_get_node(iter));
  cmark_iter_free(iter);

  std::size_t link = 0;
  for (cmark_node* node : nodes) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_LINK:
        if (email_autolink[link++] || !allowed_destination(node)) unwrap(node);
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

}  // namespace

std::string html(std::string_view markdown) {
  const int options = CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8;
  const Parsed parsed = parse(markdown, options);
  cmark_node* root = parsed.root.get();
  filter(root, email_autolinks(markdown, options, links_of(root)));

  std::unique_ptr<char, decltype(&std::free)> rendered(
      cmark_render_html(root, options, cmark_parser_get_syntax_extensions(parsed.parser.get())),
      std::free);
  return rendered ? std::string(rendered.get()) : std::string();
}

}  // namespace quorvalex_publisher
