/*
 * Opens a recorded export, or the folder it lies in, through the desktop's opener. Both commands
 * send the page's path through validate_export_path and go on with the canonical path it returns,
 * not with the text they received. They reply before returning, without a job.
 */
#include <sys/stat.h>

#include "conversion/output_format.hpp"
#include "export/export_commands.hpp"
#include "quorvalex_core/fs/canonical.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop {

namespace {

using quorvalex_core::err;

constexpr const char* kGone = "The exported file is no longer available.";
constexpr const char* kNotExport = "Only Quorvalex export files can be opened from this history.";
constexpr const char* kNoParent = "The exported file has no parent folder.";

// A path without an extension, or with one that is not valid UTF-8, counts as no export.
bool has_output_extension(const std::string& path) {
  auto found = quorvalex_core::paths::extension(path);
  return found && quorvalex_core::utf8::is_valid(*found) && conversion::is_output_extension(*found);
}

// Sends the one reply of either command. The opener's error is appended directly, so
// `failure_lead` has to end in a space.
void open_with_desktop(Call& call, const std::string& target, const char* failure_lead) {
  auto started = call.services->opener->open(target);
  if (!started.ok()) return call.reply->fail(failure_lead + started.error());
  call.reply->succeed(json_null());
}

}  // namespace

quorvalex_core::Result<std::string, std::string> validate_export_path(const std::string& path) {
  struct stat info {};
  // stat follows links: a link to a regular file passes here, while a dangling link or a folder is
  // answered as gone.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return err(std::string(kGone));
  if (!has_output_extension(path)) return err(std::string(kNotExport));
  auto canonical = quorvalex_core::fs::canonicalize(path);
  if (!canonical.ok()) return err(std::move(canonical.error().message));
  // A recorded name can since have become a link to any file at all: the
  // file that would be opened must be an export by its own name too.
  if (!has_output_extension(canonical.value())) return err(std::string(kNotExport));
  return std::move(canonical).value();
}

void open_export_file(Call& call) {
  auto path = call.args.string("path");
  if (!path.ok()) return call.reply->fail(std::move(path.error()));
  auto target = validate_export_path(path.value());
  if (!target.ok()) return call.reply->fail(std::move(target.error()));
  open_with_desktop(call, target.value(), "Could not open the exported file: ");
}

void open_export_folder(Call& call) {
  auto path = call.args.string("path");
  if (!path.ok()) return call.reply->fail(std::move(path.error()));
  auto target = validate_export_path(path.value());
  if (!target.ok()) return call.reply->fail(std::move(target.error()));
  // Taken from the canonical path, so for a link this is the folder of the real file, not the one
  // that holds the link.
  auto folder = quorvalex_core::paths::parent(target.value());
  if (!folder) return call.reply->fail(kNoParent);
  open_with_desktop(call, std::string(*folder), "Could not open the export folder: ");
}

}  // namespace quorvalex_desktop
