#include <sys/stat.h>

#include "quorvalex_core/document.hpp"
#include "quorvalex_core/fs/canonical.hpp"
#include "quorvalex_core/fs/temp_file.hpp"
#include "quorvalex_core/paths.hpp"

namespace quorvalex_core::document {
namespace {

// The canonical form the destination has or will have, used only to
// recognise the document's own file.
IoResult<std::string> comparison_target(const std::string& destination, const std::string& folder) {
  struct stat info{};
  if (::stat(destination.c_str(), &info) == 0) return fs::canonicalize(destination);
  auto canonical_folder = fs::canonicalize(folder);
  if (!canonical_folder.ok()) return canonical_folder;
  const auto name = paths::file_name(destination);
  if (!name) return err(other_error(kNoFileName));
  return paths::join(*canonical_folder, *name);
}

}  // namespace

IoResult<void> Document::save(const std::string& destination) {
  if (auto size = validate_text_size(text.size()); !size.ok()) return size;
  const std::string folder = paths::folder_of(destination);
  auto target = comparison_target(destination, folder);
  if (!target.ok()) return err(std::move(target).error());

  if (path && paths::equal(*path, *target)) {
    auto on_disk = read_text(destination);
    if (!on_disk.ok()) return err(std::move(on_disk).error());
    if (on_disk.value() != saved_text) return err(other_error(kChangedOutside));
  }

  struct stat link_info{};
  if (::lstat(destination.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    return err(other_error(kSymbolicLink));
  }

  auto temp = fs::TempFile::create_in(folder);
  if (!temp.ok()) return err(std::move(temp).error());
  // The replaced file's permission bits; a new file keeps the temporary 0600.
  struct stat existing{};
  if (::stat(destination.c_str(), &existing) == 0) {
    if (auto kept = temp->set_permissions(existing.st_mode & 07777); !kept.ok()) return kept;
  }
  if (auto written = temp->write_all(text); !written.ok()) return written;
  if (auto synced = temp->sync(); !synced.ok()) return synced;
  // A rename, never a write in place: a crash leaves the old file or the new
  // one, and other hard links keep the old content.
  if (auto moved = temp->persist(destination); !moved.ok()) return moved;
  temp->close();

  // The file is written now. Should it fail to resolve (a folder renamed in
  // the meantime), bind to the target found before writing rather than keep
  // the old saved_text, which would report this very save as an outside change.
  auto canonical = fs::canonicalize(destination);
  path = canonical.ok() ? std::move(canonical).value() : std::move(target).value();
  saved_text = text;
  return {};
}

}  // namespace quorvalex_core::document
