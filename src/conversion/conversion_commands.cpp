#include "conversion/conversion_commands.hpp"

namespace quorvalex_desktop::conversion {

void pick_import_source(Call& call) { answer_not_available(call); }
void pick_conversion_sources(Call& call) { answer_not_available(call); }
void pick_output_directory(Call& call) { answer_not_available(call); }
void write_conversion_output(Call& call) { answer_not_available(call); }

}  // namespace quorvalex_desktop::conversion
