/*
 * Looks a call's name up in a fixed table and runs its body, on the calling thread or as a runtime
 * task according to the entry's kind. Both routes pass through run_body, which parses the
 * arguments and builds the Call before the body starts. An unlisted name returns false with the
 * reply unused, so the caller still has to answer it. An exception that leaves a body becomes a
 * kJobFailed reply.
 */
#include "commands/command_handler.hpp"

#include <memory>

#include "conversion/conversion_commands.hpp"
#include "document_links/document_link_commands.hpp"
#include "export/export_commands.hpp"
#include "images/image_commands.hpp"
#include "open_requests/open_request_commands.hpp"
#include "publisher/publisher_commands.hpp"
#include "shell/shell_commands.hpp"
#include "writer/document_commands.hpp"

namespace quorvalex_desktop {

const std::array<CommandEntry, 20>& command_table() {
  using enum CommandKind;
  // Built once and never moved, so a pointer to an entry stays valid in a queued task. The size
  // must change with the rows: a shorter list still compiles and leaves entries with an empty name
  // and a null body.
  static const std::array<CommandEntry, 20> table{{
      {"close_app", Immediate, close_app},
      {"new_document", Immediate, new_document},
      {"pending_open", Immediate, open_requests::pending_open},
      {"resolve_open", Asynchronous, open_requests::resolve_open},
      {"open_document", Asynchronous, open_document},
      {"save_document", Asynchronous, save_document},
      {"reload_document", Asynchronous, reload_document},
      {"document_changed", Asynchronous, document_changed},
      {"pick_writer_image", Asynchronous, images::pick_writer_image},
      {"read_writer_images", Asynchronous, images::read_writer_images},
      {"open_document_link", Asynchronous, document_links::open_document_link},
      {"export_document", Asynchronous, export_document},
      {"open_export_file", Immediate, open_export_file},
      {"open_export_folder", Immediate, open_export_folder},
      {"pick_import_source", Asynchronous, conversion::pick_import_source},
      {"pick_conversion_sources", Asynchronous, conversion::pick_conversion_sources},
      {"pick_output_directory", Asynchronous, conversion::pick_output_directory},
      {"write_conversion_output", Asynchronous, conversion::write_conversion_output},
      {"publisher_request", Asynchronous, publisher::publisher_request},
      {"publisher_open_editor", Immediate, publisher::publisher_open_editor},
  }};
  return table;
}

namespace {

const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : command_table()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The Call keeps a view of args_json, so the caller's string must live until the body returns.
// Arguments that do not parse are answered here and the body never runs.
void run_body(const CommandEntry& entry, quorvalex_platform::Services& services, std::string name,
              const std::string& args_json, quorvalex_platform::ReplyPtr reply) {
  auto args = quorvalex_platform::Args::parse(name, args_json);
  if (!args) {
    reply->fail(std::move(args).error());
    return;
  }
  Call call{std::move(name), std::move(args).value(), std::move(reply), &services, args_json};
  entry.body(call);
}

}  // namespace

bool command_handler(quorvalex_platform::Services& services, std::string name, std::string args_json,
                     quorvalex_platform::ReplyPtr reply) {
  const CommandEntry* entry = find_command(name);
  if (!entry) return false;
  if (entry->kind == CommandKind::Immediate) {
    try {
      // The reply is copied, not moved, so that the catch block still has one to fail.
      run_body(*entry, services, std::move(name), args_json, reply);
    } catch (...) {
      reply->fail(kJobFailed);  // a fault of this call only; the UI thread goes on
    }
    return true;
  }
  // The task takes its own name, arguments and reply, but only refers to services, which must
  // outlive it.
  services.runtime->spawn([entry, &services, name = std::move(name), args_json = std::move(args_json),
                           reply = std::move(reply)]() mutable {
    try {
      run_body(*entry, services, std::move(name), args_json, reply);
    } catch (...) {
      reply->fail(kJobFailed);
    }
  });
  return true;
}

}  // namespace quorvalex_desktop
