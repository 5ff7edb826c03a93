#include "document_links/checked_url.hpp"
#include "document_links/document_link_commands.hpp"

namespace quorvalex_desktop::document_links {

namespace {

constexpr const char* kBrowserFailed = "The browser could not be opened.";

}  // namespace

void open_document_link(Call& call) {
  auto url = call.args.string("url");
  if (!url.ok()) return call.reply->fail(url.error());
  auto link = checked_url(url.value());
  if (!link.ok()) return call.reply->fail(link.error());
  // The opener starts xdg-open from an argument vector and does not wait for it.
  run_job(call, kBrowserFailed, [opener = call.services->opener, link = std::move(link).value()]() -> JobAnswer {
    if (!opener->open(link).ok()) return quorvalex_core::err(std::string(kBrowserFailed));
    return json_null();
  });
}

}  // namespace quorvalex_desktop::document_links
