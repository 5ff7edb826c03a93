/*
 * Turns each kind of pick or save into a DialogRequest for the virtual show() and reduces its
 * answer to what the caller asked for. An empty list is treated like a cancel, so callers never
 * receive an answer without a path. It also builds the extension globs that the GTK and portal
 * dialogs share.
 */
#include "dialogs/file_dialogs.hpp"

#include <cctype>

namespace quorvalex_platform::dialogs {

namespace {

std::optional<std::filesystem::path> first_path(std::optional<std::vector<std::filesystem::path>> paths) {
  if (!paths || paths->empty()) return std::nullopt;
  return std::move(paths->front());
}

}  // namespace

std::optional<std::filesystem::path> FileDialogs::pick_file(const FileFilter& filter) {
  return first_path(show({DialogKind::pick_file, filter, {}, true}));
}

std::optional<std::vector<std::filesystem::path>> FileDialogs::pick_files(const FileFilter& filter) {
  auto paths = show({DialogKind::pick_files, filter, {}, true});
  if (paths && paths->empty()) return std::nullopt;
  return paths;
}

std::optional<std::filesystem::path> FileDialogs::pick_folder() {
  return first_path(show({DialogKind::pick_folder, std::nullopt, {}, true}));
}

std::optional<std::filesystem::path> FileDialogs::save_file(const std::string& suggested_name,
                                                            const FileFilter& filter, bool parented) {
  return first_path(show({DialogKind::save_file, filter, suggested_name, parented}));
}

// Characters that are not letters are copied as they are: "mp3" gives "*.[mM][pP]3".
std::string case_insensitive_glob(const std::string& extension) {
  std::string glob = "*.";
  // Reading as unsigned char matters because isalpha is undefined for negative values, which a
  // plain char can hold.
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(c));
      glob += static_cast<char>(std::toupper(c));
      glob += ']';
    } else {
      glob += static_cast<char>(c);
    }
  }
  return glob;
}

}  // namespace quorvalex_platform::dialogs
