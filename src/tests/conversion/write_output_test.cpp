// Output names and write_conversion_output into a real temporary folder.

#include <filesystem>

#include "conversion/output_name.hpp"
#include "conversion_fixture.hpp"

namespace {

using namespace quorvalex_desktop;
using namespace quorvalex_desktop::conversion;
using quorvalex_platform::testing::Answer;
using quorvalex_test::file_bytes;
using quorvalex_test::mode_of;
using quorvalex_test::write_file;

// Adds whole pieces, so a multi-byte character is never split and the byte length is times ×
// piece.size().
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Folds success and failure into one string, so the tables can list refusals beside names. The
// "error: " prefix keeps a sentence from passing as a file name.
std::string name_of(const std::string& name, const std::string& format) {
  auto result = output_name(name, format);
  return result.ok() ? result.value() : "error: " + result.error();
}

TEST(OutputName, CleansTheStemAndAddsTheFormatsExtension) {
  struct Row {
    std::string name, format, expected;
  };
  const std::string a150 = repeat("a", 150);
  // Every forbidden or control character becomes one underscore: the quote and <>| give four, and
  // the two-byte U+0085 gives one. Only the last extension is dropped, so notes.final.md keeps
  // "notes.final". A stem with nothing left but dots and spaces becomes Document. Cutting 99
  // letters plus " tail" at 100 characters leaves a trailing space, which is dropped too, so 99
  // letters remain.
  for (const Row& row : std::initializer_list<Row>{
           {"report.pdf", "docx", "report-converted.docx"},
           {"../../notes.md", "md", "notes-converted.md"},
           {"a:b?.txt", "pdf", "a_b_-converted.pdf"},
           {"x\\y*z\"<>|.md", "md", "x_y_z____-converted.md"},
           {"tab\there\x7f\xc2\x85.md", "txt", "tab_here__-converted.txt"},
           {"notes.final.md", "html", "notes.final-converted.html"},
           {".md", "md", "md-converted.md"},
           {". .md", "md", "Document-converted.md"},
           {"", "md", "Document-converted.md"},
           {"a/..", "md", "Document-converted.md"},
           {"Ünïcödé 文件.docx", "xlsx", "Ünïcödé 文件-converted.xlsx"},
           {"slides.pptx", "images", "slides-converted.zip"},
           {a150 + ".md", "md", repeat("a", 100) + "-converted.md"},
           {repeat("a", 99) + " tail.md", "md", repeat("a", 99) + "-converted.md"},
           {"report.pdf", "PDF", "error: Choose a supported output format."},
           {"report.pdf", " pdf", "error: Choose a supported output format."},
       }) {
    EXPECT_EQ(name_of(row.name, row.format), row.expected) << row.name;
  }
}

TEST(OutputName, WideCharactersStopAtTheFileNameByteLimitOnACodePointBoundary) {
  // 100 Chinese characters are 300 bytes; 100 emoji 400. The name keeps 255 at most.
  const std::string chinese = repeat("文", 100);
  EXPECT_EQ(name_of(chinese + ".md", "docx"), repeat("文", 80) + "-converted.docx");  // 240 + 15
  // The two ASCII bytes still fit: 2 + 240 + 13 is 255.
  EXPECT_EQ(name_of("ab" + chinese + ".md", "md"), "ab" + repeat("文", 80) + "-converted.md");  // 242 + 13
  // One letter and 99 emoji are 100 characters, so the character cap cuts nothing and the byte cap
  // does the work: 1 + 60 × 4 + 14 is 255.
  EXPECT_EQ(name_of("a" + repeat("😀", 99) + ".md", "pdf"), "a" + repeat("😀", 60) + "-converted.pdf");
  for (const std::string& stem : {chinese, repeat("😀", 100), "ab" + repeat("文", 98)}) {
    for (const char* format : {"md", "docx", "images"}) {
      const std::string name = name_of(stem + ".txt", format);
      // The limit cannot always be met exactly. For the Chinese stem as "images", 255 - 14 leaves
      // 241 bytes, which hold 80 characters of three bytes, and the name ends at 254.
      EXPECT_LE(name.size(), kFileNameBytes) << name;
      // The extension must survive the cut, so the stem alone gives way. The format "images" is
      // saved as zip.
      EXPECT_TRUE(name.ends_with("-converted." + std::string(format == std::string("images") ? "zip" : format)));
    }
  }
}

class WriteOutput : public quorvalex_test::ConversionCommands {
 protected:
  // The folder exists before each test but is not chosen yet; a test has to call pick for that.
  WriteOutput() { std::filesystem::create_directory(dir / "out"); }
  Answer pick(const std::string& folder) {
    dialogs->choose(folder);
    return run(pick_output_directory, "pick_output_directory");
  }
  // The argument text is put together by hand, with name and format escaped through json. The
  // object stays open until run receives the closing brace.
  Answer write(const std::string& name, const std::string& format, const std::vector<std::uint8_t>& bytes) {
    std::string args = R"({"name":)" + nlohmann::json(name).dump() + R"(,"format":)" + nlohmann::json(format).dump() +
                       R"(,"bytes":)";
    quorvalex_platform::append_bytes_json(args, bytes);
    return run(write_conversion_output, "write_conversion_output", args + "}");
  }
  std::string out(const std::string& name) const { return canonical_out() + "/" + name; }
  // The command answers with the stored canonical path, so expected paths are built from it too.
  // canonical throws when the folder is missing, so this cannot be used after the folder has been
  // moved away.
  std::string canonical_out() const { return std::filesystem::canonical(dir / "out").string(); }
};

TEST_F(WriteOutput, WritesANewPrivateFileInsideTheChosenFolderOnlyOnce) {
  // No folder has been picked in this test so far, and an otherwise good request is refused.
  EXPECT_EQ(write("notes.md", "md", {1}), (Answer{false, "Choose an output folder first."}));
  ASSERT_TRUE(pick(dir / "out").ok);

  // The directories in the name are dropped before the file is created, so the output lands in the
  // chosen folder and not two levels above it.
  EXPECT_EQ(write("../../notes.md", "md", {'h', 'i'}), (Answer{true, nlohmann::json(out("notes-converted.md")).dump()}));
  EXPECT_EQ(file_bytes(out("notes-converted.md")), "hi");
  EXPECT_EQ(mode_of(out("notes-converted.md")), 0600u);

  EXPECT_EQ(write("notes.md", "md", {'x'}),
            (Answer{false, "An output with that name already exists. Choose another folder."}));
  // The refused second write must leave the first content as it was.
  EXPECT_EQ(file_bytes(out("notes-converted.md")), "hi");
  // Format identifiers are matched with their case, unlike the file extensions in the pickers.
  EXPECT_EQ(write("notes.md", "MD", {'x'}), (Answer{false, "Choose a supported output format."}));

  // A Chinese name at its byte cap is one the file system takes.
  auto wide = write(repeat("文", 100) + ".pdf", "docx", {});
  ASSERT_TRUE(wide.ok) << wide.text;
  EXPECT_TRUE(std::filesystem::exists(out(repeat("文", 80) + "-converted.docx")));

  // A folder standing where a file name would go is taken as well.
  std::filesystem::create_directory(out("taken-converted.txt"));
  EXPECT_EQ(write("taken.md", "txt", {}),
            (Answer{false, "An output with that name already exists. Choose another folder."}));
}

TEST_F(WriteOutput, SixteenMebibytesAreWrittenOneByteMoreFailsBeforeNameAndFolder) {
  // The format is unknown and no folder is chosen, yet the size sentence comes back, which shows
  // that the length is checked before both. 16,777,217 is 16 × 1024 × 1024 + 1.
  EXPECT_EQ(write("x.md", "no such format", std::vector<std::uint8_t>(16'777'217, 'a')),
            (Answer{false, "Output exceeds 16 MiB."}));
  ASSERT_TRUE(pick(dir / "out").ok);
  EXPECT_TRUE(write("big.md", "pdf", std::vector<std::uint8_t>(16'777'216, 'a')).ok);
  EXPECT_EQ(std::filesystem::file_size(out("big-converted.pdf")), 16'777'216u);
}

TEST_F(WriteOutput, AFolderMovedOrReplacedAfterThePickIsRefused) {
  ASSERT_TRUE(pick(dir / "out").ok);
  // The pick stored a path, not an open folder, so after the rename nothing stands at that path.
  std::filesystem::rename(dir / "out", dir / "moved");
  EXPECT_EQ(write("a.md", "md", {}), (Answer{false, "The output folder is no longer available."}));
  // A link in the folder's place resolves elsewhere; a file there is no folder.
  std::filesystem::create_directory_symlink(dir / "moved", dir / "out");
  EXPECT_EQ(write("a.md", "md", {}), (Answer{false, "The output folder is no longer available."}));
  // Removing a symbolic link leaves its target alone, so "moved" is still there for the last
  // check.
  std::filesystem::remove(dir / "out");
  write_file(dir / "out", "plain");
  EXPECT_EQ(write("a.md", "md", {}), (Answer{false, "The output folder is no longer available."}));
  // Shows that the write was not carried through the link into the moved folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "moved/a-converted.md"));
}

TEST_F(WriteOutput, OtherWriteFailuresAndABusyFolderAnswerTheirOwnSentences) {
  // No file name the command makes holds a slash; here one leads into a missing folder.
  auto failed = write_conversion_output_blocking(canonical_out(), "missing/x.md", {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Output could not be saved. Check folder permissions and free space.");
  // The failed write leaves neither a partial nor a temporary file in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));

  // No pick ran in this test, but the answer is the busy sentence and not the request to choose a
  // folder.
  poison_output_directory();
  EXPECT_EQ(write("a.md", "md", {}), (Answer{false, "The output folder is busy."}));
}

}  // namespace
