#pragma once
#include <string>

namespace quorvalex_desktop {

// The per-user application data folder: $XDG_DATA_HOME/<application id>
// (the Publisher keeps "publisher-v1" there).
std::string application_data_folder();

// Where the web view keeps the page's storage (IndexedDB with the recovery
// drafts, localStorage) and its cache. Never move these: stored drafts would
// be left behind.
std::string web_data_folder();
std::string web_cache_folder();

// Where a downloaded update waits until it is installed.
std::string update_download_folder();

}  // namespace quorvalex_desktop
