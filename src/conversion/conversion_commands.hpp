#pragma once
// Picking sources for import and conversion and writing conversion outputs.

#include "commands/call.hpp"

namespace quorvalex_desktop::conversion {

void pick_import_source(Call& call);       // asynchronous
void pick_conversion_sources(Call& call);  // asynchronous
void pick_output_directory(Call& call);    // asynchronous
void write_conversion_output(Call& call);  // asynchronous: {"name", "format", "bytes"}

}  // namespace quorvalex_desktop::conversion
