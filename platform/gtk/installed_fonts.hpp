#pragma once
#include <string>
#include <vector>

namespace quorvalex_platform {

// Every family name of the fonts installed for this user, each once, in
// fontconfig's order (a font's localized names included).
std::vector<std::string> installed_font_families();

}  // namespace quorvalex_platform
