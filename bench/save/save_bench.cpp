// Time to save a 10 MiB document (rename and fsync included) over its own
// file, and to open it again, as median and worst of several rounds.
//
//   quorvalex_bench_save [folder] [rounds]

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvalex_core/document.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quorvalex_core::document::Document;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A Markdown-like text of exactly `size` bytes with CR LF lines, so the save
// writes what an edited Windows file would.
std::string sample_text(std::size_t size) {
  const std::string line = "Some *Markdown* text with `code` and a [link](https://example.org).\r\n";
  std::string text;
  text.reserve(size);
  while (text.size() + line.size() <= size) text += line;
  text.append(size - text.size(), 'x');
  return text;
}

void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-32s median %8.2f ms   worst %8.2f ms   (%zu rounds)\n", what,
              times[times.size() / 2], times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::string scratch = folder + "/quorvalex-bench-save-XXXXXX";
  if (!mkdtemp(scratch.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string path = scratch + "/bench.md";
  const std::string text = sample_text(quorvalex_core::document::kTextLimit);

  Document document;
  document.edit(text);
  if (auto first = document.save(path); !first.ok()) {
    std::fprintf(stderr, "save failed: %s\n", first.error().message.c_str());
    return 1;
  }

  std::vector<double> save_times, open_times;
  for (int round = 0; round < rounds; ++round) {
    // Each round saves changed text over the document's own file, so the
    // conflict test reads the old content back as a real save does.
    document.text[round % 64] = static_cast<char>('a' + round % 26);
    auto start = Clock::now();
    auto saved = document.save(path);
    save_times.push_back(milliseconds_since(start));
    if (!saved.ok()) {
      std::fprintf(stderr, "save failed: %s\n", saved.error().message.c_str());
      return 1;
    }

    start = Clock::now();
    auto opened = Document::open(path);
    open_times.push_back(milliseconds_since(start));
    if (!opened.ok()) {
      std::fprintf(stderr, "open failed: %s\n", opened.error().message.c_str());
      return 1;
    }
  }

  std::printf("document core, %zu-byte document in %s\n", text.size(), folder.c_str());
  report("save (with fsync)", save_times);
  report("open", open_times);
  std::filesystem::remove_all(scratch);
  return 0;
}
