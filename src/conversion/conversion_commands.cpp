/*
 * Opens the import, batch and folder pickers and writes converted files, answering with JSON text
 * or a sentence. Each command hands its waiting part to run_job. The folder job stores a canonical
 * path in OutputDirectory, and write_conversion_output later copies it out under the same lock, so
 * a folder must be picked before the first write. The write job checks that folder again before it
 * creates the file.
 */
#include "conversion/conversion_commands.hpp"

#include <sys/stat.h>

#include "conversion/output_name.hpp"
#include "conversion/source.hpp"
#include "quorvalex_core/export.hpp"
#include "quorvalex_core/fs/canonical.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop::conversion {

namespace {

using quorvalex_core::err;
using quorvalex_platform::dialogs::FileFilter;

constexpr const char* kPickerFailed = "The file picker could not be opened.";
constexpr const char* kFolderBusy = "The output folder is busy.";

// A path that stat cannot reach counts as no folder, the same as a plain file.
bool is_folder(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

JobAnswer pick_import_source_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs) {
  auto chosen = dialogs.pick_file(FileFilter{"Import documents", accepted_extensions()});
  // No choice is a successful null, not a failure.
  if (!chosen) return json_null();
  auto source = read(chosen->string());
  // With a single file there is nothing else to return, so a failed read fails the whole call,
  // unlike in a batch.
  if (!source.ok()) return err(std::move(source).error());
  std::string out;
  append_json(out, source.value());
  return out;
}

JobAnswer pick_conversion_sources_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs) {
  auto chosen = dialogs.pick_files(FileFilter{"Convert documents", accepted_extensions()});
  if (!chosen) return json_null();
  // The count is checked before any file is read.
  if (chosen->size() > kBatchFiles) return err(std::string("Choose up to 8 files per batch."));
  std::string out = "[";
  std::uint64_t total = 0;
  for (const auto& picked : *chosen) {
    const std::string path = picked.string();
    auto read_source = read(path);
    // A file that cannot be read stays in the array as an "unknown" record with its sentence, so
    // the others still arrive.
    Source source = read_source.ok() ? std::move(read_source).value() : unreadable(path, std::move(read_source).error());
    total += source.size();
    // Exactly 33,554,432 bytes passes; one more refuses the whole batch, and the remaining files
    // are not read. Unreadable files add 0.
    if (total > kBatchBytes) return err(std::string("The selected files exceed the 32 MiB batch limit."));
    // A length above 1 means a record already follows the opening bracket.
    if (out.size() > 1) out += ',';
    append_json(out, source);
  }
  out += ']';
  return out;
}

JobAnswer pick_output_directory_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs, OutputDirectory& folder) {
  auto chosen = dialogs.pick_folder();
  if (!chosen) return json_null();
  // The stored path must be canonical, because the write job compares it with a fresh canonical
  // form.
  auto canonical = quorvalex_core::fs::canonicalize(chosen->string());
  if (!canonical.ok()) return err(std::string("The output folder is unavailable."));
  if (!is_folder(canonical.value())) return err(std::string("Choose an output folder."));
  {
    // The lock covers only the assignment, after the dialog and the checks, so a cancelled or
    // refused pick leaves the earlier folder in place.
    auto stored = folder.lock();
    if (!stored.ok()) return err(std::string(kFolderBusy));
    **stored = canonical.value();
  }
  // The page gets a lossy UTF-8 copy, while the stored path keeps its exact bytes for writing.
  return json_string(quorvalex_core::utf8::to_lossy(canonical.value()));
}

void pick_import_source(Call& call) {
  run_job(call, kPickerFailed, [dialogs = call.services->dialogs] { return pick_import_source_blocking(*dialogs); });
}

void pick_conversion_sources(Call& call) {
  run_job(call, kPickerFailed,
          [dialogs = call.services->dialogs] { return pick_conversion_sources_blocking(*dialogs); });
}

void pick_output_directory(Call& call) {
  // The job captures the services pointer rather than the Call, which may be gone by the time the
  // user answers.
  run_job(call, "The folder picker could not be opened.", [services = call.services] {
    return pick_output_directory_blocking(*services->dialogs, services->states.get<OutputDirectory>());
  });
}

JobAnswer write_conversion_output_blocking(const std::string& folder, const std::string& file_name,
                                           const quorvalex_platform::Bytes& bytes) {
  // The folder may have been moved, or a link put in its place, since it was picked.
  auto canonical = quorvalex_core::fs::canonicalize(folder);
  // If /home/a/out was picked and is now a link to /mnt/b, the canonical form is /mnt/b, which
  // differs from the stored path, and the write is refused.
  if (!canonical.ok() || canonical.value() != folder || !is_folder(folder)) {
    return err(std::string("The output folder is no longer available."));
  }
  const std::string path = quorvalex_core::paths::join(folder, file_name);
  auto written = quorvalex_core::export_::write_new(path, bytes);
  if (!written.ok()) {
    // A taken name gets its own sentence, since choosing another folder solves it; other errors
    // point to permissions and space.
    if (written.error().kind == quorvalex_core::ErrorKind::AlreadyExists) {
      return err(std::string("An output with that name already exists. Choose another folder."));
    }
    return err(std::string("Output could not be saved. Check folder permissions and free space."));
  }
  return json_string(quorvalex_core::utf8::to_lossy(path));
}

// Arguments, size, file name and folder are all checked before the job starts, so a refused call
// writes nothing.
void write_conversion_output(Call& call) {
  auto name = call.args.string("name");
  if (!name.ok()) return call.reply->fail(name.error());
  auto format = call.args.string("format");
  if (!format.ok()) return call.reply->fail(format.error());
  auto bytes = call.args.bytes("bytes");
  if (!bytes.ok()) return call.reply->fail(bytes.error());
  // An output of exactly kOutputLimit bytes is accepted.
  if (bytes->size() > quorvalex_core::export_::kOutputLimit) return call.reply->fail("Output exceeds 16 MiB.");
  auto file_name = output_name(name.value(), format.value());
  if (!file_name.ok()) return call.reply->fail(file_name.error());
  std::string folder;
  {
    // The path is copied out and the lock released at the end of this block, so a slow write does
    // not hold up a new folder pick.
    auto stored = call.state<OutputDirectory>().lock();
    if (!stored.ok()) return call.reply->fail(kFolderBusy);
    const std::optional<std::string>& chosen = **stored;
    // The state is empty until a first folder has been picked.
    if (!chosen) return call.reply->fail("Choose an output folder first.");
    folder = *chosen;
  }
  run_job(call, "Output could not be saved.",
          [folder = std::move(folder), file_name = std::move(file_name).value(), bytes = std::move(bytes).value()] {
            return write_conversion_output_blocking(folder, file_name, bytes);
          });
}

}  // namespace quorvalex_desktop::conversion
