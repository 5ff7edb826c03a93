#pragma once
// The one document that the Writer edits.
//
// `text` is kept in the line-ending convention of its file while the editor
// always works with LF; `saved_text` is exactly what was last read from or
// written to the file, so the document can tell unsaved edits (dirty) from
// changes that someone else made on disk. A Document is a plain value: no
// state, threads or locks of its own; the caller serialises access.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::document {

// Texts and files up to this many bytes are accepted; one more is refused.
inline constexpr std::uint64_t kTextLimit = 10'485'760;

inline constexpr const char* kTooLarge = "Files larger than 10 MiB are not supported yet.";
inline constexpr const char* kNotRegular = "Choose a regular text file.";
inline constexpr const char* kReloadDraft = "Save this draft before reloading from disk.";
inline constexpr const char* kNoFileName = "Choose a file name.";
inline constexpr const char* kChangedOutside =
    "The file changed outside Quorvalex. Use Save as to keep your draft.";
inline constexpr const char* kSymbolicLink =
    "Saving through a symbolic link is not supported. Choose another location.";

// Fails with kTooLarge above kTextLimit.
IoResult<void> validate_text_size(std::uint64_t length);

// The text of a regular file (links followed), at most kTextLimit bytes,
// strictly UTF-8 (byte-order mark and line endings kept). A FIFO or device
// answers kNotRegular at once: the file is opened non-blocking and checked
// before anything is read.
IoResult<std::string> read_text(const std::string& path);

struct Document {
  std::string text;                 // current text, in the file's line endings
  std::string saved_text;           // exactly what the file held when last read or written
  std::optional<std::string> path;  // canonical absolute path; none for a draft

  // Resolves `path` to its canonical form and reads it.
  static IoResult<Document> open(std::string path);

  // `text` with every CR LF turned into LF (a lone CR stays).
  std::string editor_text() const;

  // Takes the editor's text: CR LF becomes LF, then every LF becomes CR LF
  // when `saved_text` holds any CR LF. So a mixed file becomes all CR LF (and
  // dirty) on its first edit, and a draft always keeps LF.
  void edit(std::string_view editor_text);

  bool dirty() const { return text != saved_text; }

  // Whether the file no longer holds `saved_text`. Any failure to read it
  // (deleted, not regular, too large, not UTF-8) counts as a change; a draft
  // never changes.
  bool changed_on_disk() const;

  // A new Document read again from `path` (resolved afresh); this one is left
  // as it is. Fails with kReloadDraft for a draft.
  IoResult<Document> reload() const;

  // Writes `text` to `destination` atomically through a temporary file in its
  // folder, keeping the permission bits of a file it replaces (a new file gets
  // 0600). Refuses to overwrite the document's own file when it changed on disk
  // since it was last read or written, and refuses a destination that is a
  // symbolic link. On success `path` becomes the canonical destination and the
  // document is clean; on failure the document and the file stay as they were.
  IoResult<void> save(const std::string& destination);
};

}  // namespace quorvalex_core::document
