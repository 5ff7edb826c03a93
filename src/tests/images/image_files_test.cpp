// Reading document images on real temporary folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "scratch_dir.hpp"
#include "images/image_files.hpp"

namespace {

using namespace std::string_literals;

using namespace quorvalex_desktop::images;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// The eight-byte PNG signature and four more bytes, which is why small images appear as "bytes:12"
// below. There is no real picture behind it: the reader looks at the signature, not at the pixels.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
// Four marker bytes and "rest" make eight.
const std::string kJpeg = "\xff\xd8\xff\xe0rest";
// The s suffix keeps the zero bytes in the length field. As a plain C string the value would end
// after five bytes, before "WEBP", instead of having 16.
const std::string kWebp = "RIFF\x10\0\0\0WEBPVP8 "s;

// Shows a success by its size, so a table can hold sizes and error sentences in one column.
std::string outcome(const ImageResult& result) {
  if (!result.ok()) return result.error();
  return "bytes:" + std::to_string(result.value().size());
}

class DocumentFolder : public ::testing::Test {
 protected:
  // Builds the document folder d next to d2 and outside. All the PNG files are valid, so a refused
  // link is refused for where it leads and not for its content.
  void SetUp() override {
    std::filesystem::create_directories(root / "d/images");
    std::filesystem::create_directories(root / "d2");
    std::filesystem::create_directories(root / "outside");
    write_file(root / "d/a.png", kPng);
    write_file(root / "d/images/b.png", kPng);
    write_file(root / "d2/x.png", kPng);
    write_file(root / "outside/o.png", kPng);
    std::filesystem::create_symlink(root / "outside/o.png", root / "d/leads-out.png");
    std::filesystem::create_symlink(root / "d2/x.png", root / "d/sibling.png");
    // This link starts and ends inside d, so it is the one of the three that may be followed.
    std::filesystem::create_symlink(root / "d/a.png", root / "d/alias.png");
  }
  std::string folder() const { return root / "d"; }
  ScratchDir root;
};

TEST_F(DocumentFolder, ReferencesAreCheckedBeforeAnyFileIsTouched) {
  const std::string relative = "Use a relative image path inside the document folder.";
  const std::string outside = "Images must stay inside the document folder.";
  // Parent steps, absolute paths, queries, fragments, colons, backslashes, a zero byte and 1,025
  // characters are refused by the text alone. That holds for images/../a.png as well, although it
  // would end at a file inside the folder. Links pass this first check and are judged by where
  // they lead.
  struct Case {
    std::string reference;
    std::string expected;
  } cases[] = {
      {"a.png", "bytes:12"},
      {"./a.png", "bytes:12"},
      {"images/./b.png", "bytes:12"},
      {"alias.png", "bytes:12"},
      {"../d2/x.png", relative},
      {"images/../a.png", relative},
      {root / "d/a.png", relative},
      {"a.png?x=1", relative},
      {"a.png#top", relative},
      {"c:a.png", relative},
      {"images\\b.png", relative},
      {std::string("a.png\0.txt", 10), relative},
      {std::string(1'025, 'a'), relative},
      {"missing.png", "Image missing. Check its relative path."},
      {"leads-out.png", outside},
      // "/…/d2/x.png" shares the text "/…/d" with the folder but not its components.
      {"sibling.png", outside},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(resolve_image(folder(), c.reference)), c.expected) << c.reference;
}

TEST_F(DocumentFolder, AMissingFolderIsReportedAsSuch) {
  // With the folder itself missing, the answer names the folder and not the image.
  EXPECT_EQ(outcome(resolve_image(root / "gone", "a.png")), "The document folder is unavailable.");
}

TEST_F(DocumentFolder, RelativeImagesStopAt750000Bytes) {
  // The filler is reduced by the signature part, so the file is exactly 750,000 bytes long. This
  // size still passes and over.png, one byte longer, does not.
  write_file(root / "d/limit.png", kPng + std::string(750'000 - kPng.size(), 'x'));
  write_file(root / "d/over.png", kPng + std::string(750'001 - kPng.size(), 'x'));
  EXPECT_EQ(outcome(resolve_image(folder(), "limit.png")), "bytes:750000");
  EXPECT_EQ(outcome(resolve_image(folder(), "over.png")),
            "Relative images must be smaller than 750 kB. Insert the image to optimize it.");
}

TEST(ReadImage, ContentDecidesNotTheName) {
  ScratchDir dir;
  // PNG content under a .jpg name is accepted.
  write_file(dir / "photo.jpg", kPng);
  write_file(dir / "real.jpeg", kJpeg);
  write_file(dir / "notes.png", "just text here");
  // Half of the eight signature bytes is not enough to count as a PNG.
  write_file(dir / "short.png", "\x89PNG");
  write_file(dir / "pic.webp", kWebp);
  EXPECT_EQ(outcome(read_image_with_limit(dir / "photo.jpg", 100, false)), "bytes:12");
  EXPECT_EQ(outcome(read_image_with_limit(dir / "real.jpeg", 100, false)), "bytes:8");
  for (const char* name : {"notes.png", "short.png"}) {
    // WebP is allowed in these calls, and still neither file passes: a .png name does not help
    // content that matches no format.
    EXPECT_EQ(outcome(read_image_with_limit(dir / name, 100, true)), "Choose a PNG, JPEG or WebP image.") << name;
  }
  // WebP only where the caller allows it (a picked image, not a relative one).
  EXPECT_EQ(outcome(read_image_with_limit(dir / "pic.webp", 100, true)), "bytes:16");
  EXPECT_EQ(outcome(read_image_with_limit(dir / "pic.webp", 100, false)), "Choose a PNG, JPEG or WebP image.");
  // The file has 16 bytes, one over this limit. The sentence is fixed and does not follow the
  // number passed in.
  EXPECT_EQ(outcome(read_image_with_limit(dir / "pic.webp", 15, true)), "Choose an image smaller than 20 MiB.");
}

TEST(ReadImage, FoldersMissingFilesAndFifosAreRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  // Nobody ever writes to the FIFO: a blocking open would hang here.
  auto fifo = std::async(std::launch::async, [&] { return outcome(read_image_with_limit(dir / "pipe.png", 100, true)); });
  // Five seconds is a ceiling, not an expected time. Only when the result is ready is get called,
  // so that call cannot block.
  ASSERT_EQ(fifo.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(fifo.get(), "Choose an image file.");
  // A folder gets the same sentence as the FIFO, since both exist but are not regular files. A
  // missing path fails at the open and has its own.
  EXPECT_EQ(outcome(read_image_with_limit(dir.path(), 100, true)), "Choose an image file.");
  EXPECT_EQ(outcome(read_image_with_limit(dir / "none.png", 100, true)), "The image could not be opened.");
}

}  // namespace
