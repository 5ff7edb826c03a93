// The import and conversion pickers on real temporary files, with a scripted
// dialog service in place of the desktop's.

#include <sys/stat.h>

#include <filesystem>

#include "conversion/source.hpp"
#include "conversion_fixture.hpp"

namespace {

using namespace quorvalex_desktop;
using namespace quorvalex_desktop::conversion;
using quorvalex_platform::dialogs::DialogKind;
using quorvalex_platform::dialogs::DialogRequest;
using quorvalex_platform::dialogs::DialogUnavailable;
using quorvalex_platform::dialogs::FileDialogs;
using quorvalex_platform::testing::Answer;
using quorvalex_test::write_file;
using Paths = std::vector<std::filesystem::path>;

// The three bytes are the UTF-8 form of U+FEFF. They are prepended twice in the tests below, so a
// reader that strips only one mark fails.
const std::string kBom = "\xEF\xBB\xBF";

// Throws from every show, so a picker run against it must turn DialogUnavailable into an answer
// instead of letting the exception escape.
class NoDialogs final : public FileDialogs {
 public:
  std::optional<Paths> show(const DialogRequest&) override { throw DialogUnavailable("no portal and no display"); }
};

// The scripted answer is always set before the command runs, because the command asks for it while
// it runs.
class Pickers : public quorvalex_test::ConversionCommands {
 protected:
  Answer import_one(const std::string& path) {
    dialogs->choose(path);
    return run(pick_import_source, "pick_import_source");
  }
  Answer batch(const Paths& paths) {
    dialogs->answer(paths);
    return run(pick_conversion_sources, "pick_conversion_sources");
  }
  // Returns the full path of the file it wrote, so a call can stand directly inside a list of
  // picked paths.
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
    return dir / name;
  }
};

// The rows cover every extension in the import filter checked at the end, fifteen in all, three of
// them in upper case to show that matching ignores case.
TEST_F(Pickers, EachExtensionInAnyCaseSelectsItsKindAndCarriesTextOrBytes) {
  struct Row {
    const char* name;
    const char* kind;
    bool text;
  };
  for (const Row& row : {Row{"a.MD", "md", true}, Row{"b.markdown", "md", true}, Row{"c.mdown", "md", true},
                         Row{"d.txt", "txt", true}, Row{"e.html", "html", true}, Row{"f.htm", "html", true},
                         Row{"g.DOCX", "docx", false}, Row{"h.pdf", "pdf", false}, Row{"i.xlsx", "xlsx", false},
                         Row{"j.pptx", "pptx", false}, Row{"k.png", "image", false}, Row{"l.JPEG", "image", false},
                         Row{"m.jpg", "image", false}, Row{"n.webp", "image", false}, Row{"o.bmp", "image", false}}) {
    auto answer = import_one(file(row.name, "hi"));
    ASSERT_TRUE(answer.ok) << row.name << ": " << answer.text;
    auto source = nlohmann::ordered_json::parse(answer.text);
    EXPECT_EQ(source["name"], row.name);
    EXPECT_EQ(source["kind"], row.kind) << row.name;
    // A default-built ordered_json is null, so each row also proves that the field it does not use
    // is null. "hi" comes back as a string for text kinds and as 104, 105 for byte kinds.
    EXPECT_EQ(source["text"], row.text ? nlohmann::ordered_json("hi") : nlohmann::ordered_json()) << row.name;
    EXPECT_EQ(source["bytes"], row.text ? nlohmann::ordered_json() : nlohmann::ordered_json({104, 105})) << row.name;
  }
  // The dialog was asked once per row; the first request stands for all of them.
  auto request = dialogs->requests().at(0);
  EXPECT_EQ(request.kind, DialogKind::pick_file);
  EXPECT_EQ(request.filter->name, "Import documents");
  EXPECT_EQ(request.filter->extensions,
            (std::vector<std::string>{"md", "markdown", "mdown", "txt", "html", "htm", "docx", "pdf", "xlsx", "pptx",
                                      "png", "jpg", "jpeg", "webp", "bmp"}));
}

TEST_F(Pickers, ASourceKeepsItsKeyOrderAndLosesEveryLeadingByteOrderMark) {
  auto answer = import_one(file("notes.md", kBom + kBom + "# T" + kBom));
  // Comparing the raw text pins the key order, which a parsed comparison would not do with plain
  // json. Both leading marks are gone, while the one after "# T" stays because it is content.
  EXPECT_EQ(answer, (Answer{true, R"({"name":"notes.md","kind":"md","text":"# T)" + kBom +
                                      R"(","bytes":null,"error":null})"}));
}

TEST_F(Pickers, ImportFailsWithItsOwnSentencesOnly) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here. The picker has to
  // answer without that wait.
  mkfifo((dir / "pipe.md").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder.md");
  // The target is a readable .md file, so only the link itself can be the reason for the refusal.
  std::filesystem::create_symlink(file("real.md", "x"), dir / "link.md");
  const std::string unreadable = kUnreadable;
  // 500,001 bytes is one over what a .txt import takes; edge.txt below has exactly 500,000 and
  // passes. The names notes.doc and noext have no supported extension, though their content is
  // readable.
  for (const std::string& path : {file("big.txt", std::string(500'001, 'a')), dir / "missing.md", dir / "pipe.md",
                                  dir / "folder.md", dir / "link.md", file("notes.doc", "x"), file("noext", "x")}) {
    EXPECT_EQ(import_one(path), (Answer{false, unreadable})) << path;
  }
  // The byte 0xE9 opens a three-byte UTF-8 sequence that never continues, so decoding fails. That
  // has its own sentence, unlike the failures in the loop.
  EXPECT_EQ(import_one(file("latin.txt", "caf\xe9")), (Answer{false, "Choose a UTF-8 text file."}));
  // Bytes kinds are not decoded.
  EXPECT_TRUE(import_one(file("photo.png", "\xff\xfe")).ok);
  EXPECT_TRUE(import_one(file("edge.txt", std::string(500'000, 'a'))).ok);

  // A cancelled dialog is a success with null, not an error. This has to run before the scripted
  // service is replaced below.
  dialogs->cancel();
  EXPECT_EQ(run(pick_import_source, "pick_import_source"), (Answer{true, "null"}));
  // From here on the scripted dialogs are out of reach: all three commands now meet the throwing
  // service.
  fake.services.dialogs = std::make_shared<NoDialogs>();
  EXPECT_EQ(run(pick_import_source, "pick_import_source"), (Answer{false, "The file picker could not be opened."}));
  EXPECT_EQ(run(pick_conversion_sources, "pick_conversion_sources"),
            (Answer{false, "The file picker could not be opened."}));
  EXPECT_EQ(run(pick_output_directory, "pick_output_directory"),
            (Answer{false, "The folder picker could not be opened."}));
}

TEST_F(Pickers, EightFilesAreReadInOrderNineFailBeforeAnyIsRead) {
  Paths eight;
  // Each file holds its own index, so the texts show both that every file was read and that the
  // order of the pick survived.
  for (int i = 0; i < 8; ++i) eight.push_back(file("f" + std::to_string(i) + ".txt", std::to_string(i)));
  auto answer = batch(eight);
  ASSERT_TRUE(answer.ok) << answer.text;
  auto sources = nlohmann::json::parse(answer.text);
  ASSERT_EQ(sources.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sources[i]["text"], std::to_string(i));
  EXPECT_EQ(dialogs->requests().at(0).kind, DialogKind::pick_files);
  EXPECT_EQ(dialogs->requests().at(0).filter->name, "Convert documents");

  // The ninth is a FIFO: reading it would not matter, the count fails first.
  mkfifo((dir / "ninth.md").c_str(), 0600);
  eight.push_back(dir / "ninth.md");
  EXPECT_EQ(batch(eight), (Answer{false, "Choose up to 8 files per batch."}));

  dialogs->cancel();
  EXPECT_EQ(run(pick_conversion_sources, "pick_conversion_sources"), (Answer{true, "null"}));
}

TEST_F(Pickers, AnUnreadableBatchFileTakesItsPlaceAsUnknownAndTheOthersAreRead) {
  mkfifo((dir / "pipe.pdf").c_str(), 0600);
  // The order of this list matters, since the checks below find each result by index.
  auto answer = batch({file("big.txt", std::string(600'000, 'a')), file("ok.html", "<p>x</p>"), dir / "pipe.pdf",
                       file("latin.md", "\xe9")});
  ASSERT_TRUE(answer.ok) << answer.text;
  auto sources = nlohmann::json::parse(answer.text);
  ASSERT_EQ(sources.size(), 4u);
  // The failed file keeps its name but loses its kind, even though .txt alone would have chosen
  // one. Plain json sorts its keys, so this comparison does not depend on key order.
  const nlohmann::json unknown = {{"name", "big.txt"}, {"kind", "unknown"}, {"text", nullptr}, {"bytes", nullptr},
                                  {"error", kUnreadable}};
  EXPECT_EQ(sources[0], unknown);
  EXPECT_EQ(sources[1]["kind"], "html");
  EXPECT_EQ(sources[2]["kind"], "unknown");
  // A decoding failure is also reported inside its record and leaves the batch successful.
  EXPECT_EQ(sources[3]["error"], kNotUtf8);
}

TEST_F(Pickers, TheBatchTotalPassesAtThirtyTwoMebibytesAndFailsOneByteOver) {
  // Four files at their 8 MiB limit, one of them behind byte order marks that do not count.
  Paths paths;
  // 3 × 8,388,608 gives 25,165,824 bytes.
  for (int i = 0; i < 3; ++i) paths.push_back(file("full" + std::to_string(i) + ".md", std::string(8'388'608, 'p')));
  // On disk this is 6 + 8,388,602 = 8,388,608 bytes, but only the 8,388,602 after the marks count.
  // With the six bytes of the next file the total is 25,165,824 + 8,388,602 + 6 = 33,554,432,
  // exactly 32 MiB.
  paths.push_back(file("marked.md", kBom + kBom + std::string(8'388'602, 'm')));
  paths.push_back(file("six.md", "123456"));
  auto answer = batch(paths);
  // The answer carries over 32 MiB of text, so a failure prints just its start.
  ASSERT_TRUE(answer.ok) << answer.text.substr(0, 200);
  std::size_t records = 0;
  // Counting by search avoids parsing the huge answer. The file contents are runs of one letter or
  // digits, so the pattern can match only in the records themselves.
  for (auto at = answer.text.find(R"("kind":"md")"); at != std::string::npos; at = answer.text.find(R"("kind":"md")", at + 1)) {
    ++records;
  }
  // Five "md" kinds mean that no file was turned into an unknown record on the way.
  EXPECT_EQ(records, 5u);

  // One byte more, on the last file, fails the whole batch.
  paths.back() = file("seven.md", "1234567");
  EXPECT_EQ(batch(paths), (Answer{false, "The selected files exceed the 32 MiB batch limit."}));
}

TEST_F(Pickers, TheOutputFolderIsStoredCanonicalAndKeptWhenAPickFails) {
  std::filesystem::create_directory(dir / "out");
  std::filesystem::create_directory_symlink(dir / "out", dir / "via-link");
  const std::string canonical = std::filesystem::canonical(dir / "out").string();
  // Reads the shared state directly rather than through a command. The dereference needs a stored
  // folder, so it is used only after the first successful pick.
  auto stored = [&] { return *fake.services.states.get<OutputDirectory>().lock().value(); };

  // Both the link and the trailing dot must disappear, since the stored and answered path is the
  // canonical one.
  dialogs->choose(dir / "via-link/.");
  EXPECT_EQ(run(pick_output_directory, "pick_output_directory"), (Answer{true, nlohmann::json(canonical).dump()}));
  EXPECT_EQ(stored(), canonical);
  EXPECT_EQ(dialogs->requests().back().kind, DialogKind::pick_folder);

  // A plain file and a missing path are told apart by their sentences, and neither may overwrite
  // the folder stored above.
  dialogs->choose(file("plain.txt", "x"));
  EXPECT_EQ(run(pick_output_directory, "pick_output_directory"), (Answer{false, "Choose an output folder."}));
  dialogs->choose(dir / "gone");
  EXPECT_EQ(run(pick_output_directory, "pick_output_directory"), (Answer{false, "The output folder is unavailable."}));
  dialogs->cancel();
  EXPECT_EQ(run(pick_output_directory, "pick_output_directory"), (Answer{true, "null"}));
  // Checked after two failures and a cancel, so any of the three would show if it had cleared or
  // changed the state.
  EXPECT_EQ(stored(), canonical);

  // Stays last, because after it the folder state can no longer be used: even a valid folder gets
  // the busy answer.
  poison_output_directory();
  dialogs->choose(dir / "out");
  EXPECT_EQ(run(pick_output_directory, "pick_output_directory"), (Answer{false, "The output folder is busy."}));
}

}  // namespace
