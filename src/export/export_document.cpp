/*
 * Saves a finished export under a name the user picks. Format, arguments and size are checked
 * before the job starts, so a refused export never brings up a dialog. The job then shows the
 * dialog, checks the chosen ending and writes the bytes as a new file. It answers with the path,
 * with null for a cancelled dialog, or with one of the sentences below.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "conversion/output_format.hpp"
#include "dialogs/file_dialogs.hpp"
#include "export/export_commands.hpp"
#include "quorvalex_core/export.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop {

namespace {

using quorvalex_core::err;
using quorvalex_platform::dialogs::DialogUnavailable;
using quorvalex_platform::dialogs::FileDialogs;
using quorvalex_platform::dialogs::FileFilter;

constexpr const char* kUnsupportedFormat = "Choose a supported output format.";
// The figure here is only text: the size is compared with kOutputLimit, so a change to that limit
// needs a change here too.
constexpr const char* kTooLarge = "Unsupported format or export exceeds 16 MiB.";
constexpr const char* kExists = "A file with that name already exists. Choose a different filename.";
constexpr const char* kNotSaved = "Export was not saved. Check folder permissions and free space.";
// Not a cancel: the user never saw a dialog, so the page must not say they declined one.
constexpr const char* kNoDialog = "The save dialog could not be shown. Nothing was exported.";

// With the extension "txt", "notes.md" becomes "notes-export.txt", and a name without a stem
// becomes "Untitled-export.txt".
std::string suggested_name(const std::string& name, const std::string& extension) {
  auto stem = quorvalex_core::paths::file_stem(name);
  std::string base = stem ? quorvalex_core::utf8::to_lossy(*stem) : std::string("Untitled");
  return base + "-export." + extension;
}

std::string upper(std::string text) {
  // The unsigned char parameter matters: toupper is undefined for the negative values that bytes
  // above 127 have where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The comparison is exact, so "a.TXT" does not end in "txt".
bool ends_in(const std::string& path, const std::string& extension) {
  auto found = quorvalex_core::paths::extension(path);
  return found && quorvalex_core::utf8::is_valid(*found) && *found == extension;
}

}  // namespace

JobAnswer export_document_blocking(FileDialogs& dialogs, const std::string& name, const std::string& extension,
                                   const std::string& format, std::span<const std::uint8_t> bytes) {
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = dialogs.save_file(suggested_name(name, extension), FileFilter{upper(format), {extension}});
  } catch (const DialogUnavailable&) {
    return err(std::string(kNoDialog));
  }
  if (!chosen) return json_null();
  const std::string path = chosen->string();
  // The user can type another ending in the dialog, so the name is checked again, and before the
  // write, so that a refusal leaves no file behind.
  if (!ends_in(path, extension)) return err("Choose a filename ending in ." + extension + ".");
  auto written = quorvalex_core::exporting::write_new(path, bytes);
  if (!written.ok()) {
    bool exists = written.error().kind == quorvalex_core::ErrorKind::AlreadyExists;
    return err(std::string(exists ? kExists : kNotSaved));
  }
  // JSON text has to be UTF-8; a path with other bytes is therefore reported in an altered form.
  return json_string(quorvalex_core::utf8::to_lossy(path));
}

void export_document(Call& call) {
  auto format = call.args.string("format");
  if (!format.ok()) return call.reply->fail(std::move(format.error()));
  auto name = call.args.string("name");
  if (!name.ok()) return call.reply->fail(std::move(name.error()));
  auto bytes = call.args.bytes("bytes");
  if (!bytes.ok()) return call.reply->fail(std::move(bytes.error()));
  auto extension = conversion::extension(format.value());
  if (!extension) return call.reply->fail(kUnsupportedFormat);
  // An export of exactly kOutputLimit bytes still passes.
  if (bytes.value().size() > quorvalex_core::exporting::kOutputLimit) return call.reply->fail(kTooLarge);
  // The job owns copies of what it needs, because it may run after this function has returned.
  run_job(call, kJobFailed,
          [dialogs = call.services->dialogs, name = std::move(name).value(), extension = std::string(*extension),
           format = std::move(format).value(), bytes = std::move(bytes).value()] {
            return export_document_blocking(*dialogs, name, extension, format, bytes);
          });
}

}  // namespace quorvalex_desktop
