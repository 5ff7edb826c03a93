/*
 * Reads files meant for conversion, each under a size limit that depends on its extension.
 * read_conversion looks up the limit and hands over to read_bounded, which can also be called with
 * its own list and limit. read_bounded checks for a symbolic link and a wrong extension before it
 * opens the file, then turns the failed read step into a message.
 */
#include "quorvalex_core/import.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "quorvalex_core/fs/regular_file.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_core::import {
namespace {

struct LimitRow {
  std::string_view extension;
  std::uint64_t limit;
};

// Limits are in bytes: the first is decimal, the other two are 2 MiB and 8 MiB.
constexpr std::uint64_t kSmallText = 500'000;
constexpr std::uint64_t kWord = 2'097'152;
constexpr std::uint64_t kLarge = 8'388'608;

// Extensions here must be lower case and without a dot, because the lookup compares them exactly.
constexpr LimitRow kLimits[] = {
    {"txt", kSmallText}, {"htm", kSmallText},  {"html", kSmallText},    {"docx", kWord},
    {"md", kLarge},      {"mdown", kLarge},    {"markdown", kLarge},    {"pdf", kLarge},
    {"png", kLarge},     {"jpg", kLarge},      {"jpeg", kLarge},        {"bmp", kLarge},
    {"webp", kLarge},    {"xlsx", kLarge},     {"pptx", kLarge},
};

// The ASCII-lower-cased extension; empty when there is none or it is not UTF-8.
std::string lower_extension(const std::string& path) {
  const auto extension = paths::extension(path);
  if (!extension || !utf8::is_valid(*extension)) return {};
  return paths::ascii_lower(*extension);
}

}  // namespace

std::optional<std::uint64_t> conversion_limit(std::string_view lower) {
  for (const LimitRow& row : kLimits) {
    if (row.extension == lower) return row.limit;
  }
  return std::nullopt;
}

IoResult<std::vector<std::uint8_t>> read_conversion(const std::string& path) {
  // "Report.DOCX" gives "docx" and so a limit of 2097152 bytes.
  const std::string extension = lower_extension(path);
  const auto limit = extension.empty() ? std::nullopt : conversion_limit(extension);
  if (!limit) return err(other_error(kUnsupported));
  return read_bounded(path, {extension}, *limit);
}

// The entries of extensions must be lower case, since only the extension of the path is lowered
// before the comparison.
IoResult<std::vector<std::uint8_t>> read_bounded(const std::string& path,
                                                 const std::vector<std::string>& extensions,
                                                 std::uint64_t limit) {
  struct stat own{};
  if (::lstat(path.c_str(), &own) != 0) return err(last_os_error());
  if (S_ISLNK(own.st_mode)) return err(other_error(kSymbolicLink));
  const std::string extension = lower_extension(path);
  if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
    return err(other_error(kWrongExtension));
  }

  // Links::Refuse repeats the link check at open time, which catches a link put in place after the
  // lstat above.
  auto bytes = fs::read_regular_file_bytes(path, limit, fs::Links::Refuse);
  if (bytes.ok()) return std::move(bytes).value();
  switch (bytes.error().step) {
    case fs::ReadStep::Link: return err(other_error(kSymbolicLink));
    case fs::ReadStep::NotRegular: return err(other_error(kNotRegular));
    case fs::ReadStep::TooLarge:
      return err(other_error("This import supports files up to " + std::to_string(limit) +
                             " bytes."));
    default: return err(std::move(bytes.error().error));
  }
}

}  // namespace quorvalex_core::import
