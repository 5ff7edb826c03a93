/*
 * Supplies the Writer with picture bytes, from a file dialog or from the paths a document
 * mentions. Both commands work in jobs and leave the reading and checking to image_files. They
 * treat failure differently: a picked image that cannot be used fails the command, while a
 * relative one becomes null in its own pair and the rest are still delivered.
 */
#include "images/image_commands.hpp"

#include "dialogs/file_dialogs.hpp"
#include "images/image_files.hpp"
#include "quorvalex_core/paths.hpp"
#include "writer/session.hpp"

namespace quorvalex_desktop::images {

namespace {

using quorvalex_core::err;

// This only narrows what the dialog offers; whether a file is accepted is decided from its first
// bytes when it is read.
const quorvalex_platform::dialogs::FileFilter kImageFilter{"Images", {"png", "jpg", "jpeg", "webp"}};

JobAnswer pick_writer_image_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs) {
  auto chosen = dialogs.pick_file(kImageFilter);
  if (!chosen) return json_null();
  auto image = read_image_with_limit(chosen->string(), kPickedImageLimit, true);
  if (!image.ok()) return err(std::move(image).error());
  return quorvalex_platform::bytes_to_json(image.value());
}

// The folder of the document's file at this moment; none for a draft.
quorvalex_core::Result<std::optional<std::string>, std::string> document_folder(Session& session) {
  // The lock lasts until the return, so the result is a copy that does not point into the
  // document.
  auto document = session.lock();
  if (!document.ok()) return err(std::string("The document is busy."));
  const auto& path = document.value()->path;
  if (!path) return std::optional<std::string>();
  auto parent = quorvalex_core::paths::parent(*path);
  // A path that is a bare file name has no usable folder and is treated like a draft.
  if (!parent || parent->empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*parent));
}

}  // namespace

void pick_writer_image(Call& call) {
  run_job(call, "The image picker could not be opened.",
          [dialogs = call.services->dialogs] { return pick_writer_image_blocking(*dialogs); });
}

std::string read_writer_images_blocking(const std::optional<std::string>& folder,
                                        const std::vector<std::string>& sources) {
  std::string out = "[";
  std::uint64_t total = 0;
  for (const auto& source : sources) {
    // The opening bracket is the first character, so a longer text means that a pair already
    // precedes this one.
    if (out.size() > 1) out += ',';
    out += '[';
    out += json_string(source);
    out += ',';
    // A draft has no folder to resolve against, so each of its sources is answered with null.
    auto image = folder ? resolve_image(*folder, source) : ImageResult(err(std::string()));
    // With images of 700,000 bytes, five make 3,500,000 and are sent; the sixth brings the total
    // to 4,200,000 and becomes null, and so does a tiny seventh.
    if (image.ok()) total += image.value().size();
    // Once over the total every later image stays out too: its length is already counted.
    if (image.ok() && total <= kRunningTotalLimit) {
      quorvalex_platform::append_bytes_json(out, image.value());
    } else {
      out += "null";
    }
    out += ']';
  }
  out += ']';
  return out;
}

void read_writer_images(Call& call) {
  auto sources = call.args.strings("sources");
  if (!sources.ok()) return call.reply->fail(sources.error());
  if (sources.value().size() > kSourcesLimit) return call.reply->fail("Preview supports up to 16 relative images.");
  // The lock is taken only to copy the path, inside the job, so no runtime
  // thread waits while a save dialog holds it.
  run_job(call, "Images could not be read.",
          [services = call.services, sources = std::move(sources).value()]() -> JobAnswer {
            auto folder = document_folder(services->states.get<Session>());
            if (!folder.ok()) return err(std::move(folder).error());
            return read_writer_images_blocking(folder.value(), sources);
          });
}

}  // namespace quorvalex_desktop::images
