/*
 * Answers from a fixed table what a platform's adapter offers: its modes, the draft, publish and
 * query flags, and the content formats. Nothing is looked up or cached, so each call builds a
 * fresh record.
 */
#include "quorvalex_publisher/adapters.hpp"

namespace quorvalex_publisher {

AdapterCapabilities adapter(Platform platform) {
  AdapterCapabilities capabilities;
  capabilities.platform = platform;
  capabilities.content_formats = {"markdown", "html"};
  // Each case sets only what differs from the record's defaults, so upload_assets stays false on
  // every branch and query_result becomes true for webhooks alone.
  switch (platform) {
    case Platform::wordpress:
    case Platform::wechat:
      capabilities.modes = {Mode::simulation, Mode::draft, Mode::assisted};
      capabilities.draft = true;
      break;
    case Platform::webhook:
      capabilities.modes = {Mode::simulation, Mode::webhook};
      capabilities.draft = capabilities.publish = capabilities.query_result = true;
      break;
    case Platform::ghost:
    case Platform::devto:
    case Platform::hashnode:
      capabilities.modes = {Mode::simulation, Mode::draft, Mode::publish, Mode::assisted};
      capabilities.draft = capabilities.publish = true;
      break;
    case Platform::zhihu:
    case Platform::linkedin:
    case Platform::medium:
    case Platform::x:
    case Platform::facebook:
    case Platform::instagram:
    case Platform::youtube:
      capabilities.modes = {Mode::simulation, Mode::assisted};
      break;
  }
  return capabilities;
}

}  // namespace quorvalex_publisher
