#pragma once
// The file dialogs that native commands show: one interface, a desktop
// implementation (portal, else GTK) and fakes in tests.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvalex_platform::dialogs {

// One named filter over file extensions, written without the dot.
// Extensions match in any letter case ("REPORT.MD" shows under md).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

enum class DialogKind { pick_file, pick_files, pick_folder, save_file };

struct DialogRequest {
  DialogKind kind = DialogKind::pick_file;
  std::optional<FileFilter> filter;
  std::string suggested_name;  // save_file only
  bool parented = true;        // attach to the main window
};

// No dialog could be shown at all (no portal and no display).
// A cancelled dialog is not an error: it answers no paths.
class DialogUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Blocks until the dialog closes. Never call it on the UI thread.
  // nullopt when cancelled; otherwise at least one path.
  virtual std::optional<std::vector<std::filesystem::path>> show(const DialogRequest& request) = 0;

  std::optional<std::filesystem::path> pick_file(const FileFilter& filter);
  std::optional<std::vector<std::filesystem::path>> pick_files(const FileFilter& filter);
  std::optional<std::filesystem::path> pick_folder();
  std::optional<std::filesystem::path> save_file(const std::string& suggested_name, const FileFilter& filter,
                                                 bool parented = true);
};

// "md" -> "*.[mM][dD]": a glob that matches the extension in any letter case,
// understood alike by GTK filters and the portal's glob filters.
std::string case_insensitive_glob(const std::string& extension);

}  // namespace quorvalex_platform::dialogs
