/*
 * Writes bytes to a new file by way of a synced temporary one in the same folder, so the name
 * appears only with its full content; an existing destination is an error, not overwritten.
 */
#include "quorvalex_core/export.hpp"

#include "quorvalex_core/fs/temp_file.hpp"
#include "quorvalex_core/paths.hpp"

namespace quorvalex_core::exporting {

IoResult<void> write_new(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kOutputLimit) return err(other_error(kTooLarge));
  auto temp = fs::TempFile::create_in(paths::folder_of(path));
  if (!temp.ok()) return err(std::move(temp).error());
  if (auto written = temp->write_all(bytes.data(), bytes.size()); !written.ok()) return written;
  if (auto synced = temp->sync(); !synced.ok()) return synced;
  return temp->persist_noreplace(path);
}

}  // namespace quorvalex_core::exporting
