// Saving exports through the save dialog, and opening recorded exports.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "conversion/output_format.hpp"
#include "dialogs/testing/scripted_file_dialogs.hpp"
#include "export/export_commands.hpp"
#include "tests/support/fake_xdg_open.hpp"

namespace {

using namespace quorvalex_desktop;
using quorvalex_platform::Args;
using quorvalex_platform::Bytes;
using quorvalex_platform::bytes_to_json;
using quorvalex_platform::dialogs::DialogKind;
using quorvalex_platform::dialogs::DialogUnavailable;
using quorvalex_platform::dialogs::testing::ScriptedFileDialogs;
using quorvalex_platform::testing::Answer;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;
using quorvalex_test::file_bytes;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// 16 × 1024 × 1024 bytes, and the limit is inclusive: this size is saved, one byte more is
// refused.
constexpr std::size_t kLimit = 16'777'216;
constexpr const char* kExists = "A file with that name already exists. Choose a different filename.";
constexpr const char* kGone = "The exported file is no longer available.";
constexpr const char* kNotExport = "Only Quorvalex export files can be opened from this history.";

Answer ok(const std::string& json) { return {true, json}; }
Answer failed(const std::string& sentence) { return {false, sentence}; }
// Writes a JSON string with its quotes and escapes. It serves both for splicing values into
// argument text and for the path a command answers with.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// Takes the arguments as JSON text, so parsing them is part of every test that uses it. The reply
// is shared with the call and waited for here, which makes a command that answers later look
// synchronous.
Answer run(CommandBody body, FakeServices& fake, const std::string& name, const std::string& args_json) {
  auto parsed = Args::parse(name, args_json);
  // ASSERT returns without a value and does not compile in a function that returns an Answer, so
  // the checks here are EXPECT.
  EXPECT_TRUE(parsed.ok());
  auto reply = std::make_shared<RecordingReply>();
  Call call{name, std::move(parsed).value(), reply, &fake.services};
  body(call);
  auto answer = reply->wait();
  EXPECT_TRUE(answer) << name << " gave no answer";
  // A missing reply becomes a failed answer, so the test reports it and goes on instead of reading
  // an empty optional.
  return answer.value_or(Answer{false, "no answer"});
}

TEST(OutputFormat, IdentifiersAreExactAndImagesAreZip) {
  struct Case {
    const char* identifier;
    const char* extension;  // nullptr: no format
  };
  // Refused entries include other cases, spaces on either side, and names that are file extensions
  // but not formats: "zip" is what "images" produces, yet it cannot be asked for itself.
  const Case cases[] = {
      {"md", "md"},     {"txt", "txt"},   {"html", "html"}, {"docx", "docx"}, {"pdf", "pdf"},
      {"xlsx", "xlsx"}, {"pptx", "pptx"}, {"images", "zip"}, {"json", "json"}, {"PDF", nullptr},
      {"Pdf", nullptr}, {" pdf", nullptr}, {"pdf ", nullptr}, {"zip", nullptr}, {"png", nullptr},
      {"", nullptr},    {"htm", nullptr},  {"mdx", nullptr},
  };
  for (const auto& c : cases) {
    auto found = conversion::extension(c.identifier);
    if (c.extension) {
      EXPECT_EQ(found, std::string_view(c.extension)) << c.identifier;
    } else {
      EXPECT_FALSE(found) << c.identifier;
    }
  }
  // The explicit length keeps the zero byte in the view. Code that treated it as a C string would
  // see "pdf" and accept it.
  EXPECT_FALSE(conversion::extension(std::string_view("pdf\0", 4)));
}

class ExportDocument : public ::testing::Test {
 protected:
  // Members are initialised before the constructor body runs, so dialogs already exists here. The
  // command and the test then share the same scripted service.
  ExportDocument() { fake.services.dialogs = dialogs; }

  Answer save(const std::string& format, const std::string& name, const Bytes& bytes) {
    return run(export_document, fake, "export_document",
               "{\"format\":" + quoted(format) + ",\"name\":" + quoted(name) + ",\"bytes\":" + bytes_to_json(bytes) + "}");
  }
  // The document name is fixed because it only feeds the suggestion; the scripted path decides
  // where the file goes.
  Answer save_as(const std::string& chosen, const Bytes& bytes, const std::string& format = "pdf") {
    dialogs->choose(chosen);
    return save(format, "notes.md", bytes);
  }

  // Declared first and so destroyed last: the folder outlives the services and dialogs that use
  // paths in it.
  ScratchDir dir;
  FakeServices fake;
  std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
};

TEST_F(ExportDocument, SavesTheBytesCreateNewAndRepliesThePathAsChosen) {
  // The zero byte, 255 and the newline would expose any step that handles the content as text or
  // stops at a terminator.
  const Bytes bytes{'%', 'P', 'D', 'F', 0, 255, '\n'};
  const std::string path = dir / "notes-export.pdf";
  // The answer is the chosen path itself, not a canonical form as with the conversion output
  // folder.
  EXPECT_EQ(save_as(path, bytes), ok(quoted(path)));
  EXPECT_EQ(file_bytes(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(quorvalex_test::mode_of(path), 0600u);

  // No bytes is a valid export: the file is created with nothing in it.
  EXPECT_EQ(save_as(dir / "empty.pdf", {}), ok(quoted(dir / "empty.pdf")));
  EXPECT_EQ(file_bytes(dir / "empty.pdf"), "");
}

TEST_F(ExportDocument, SuggestsTheStemWithOneUpperCaseFilterAndNoParent) {
  struct Case {
    const char* format;
    const char* name;
    const char* suggested;
    const char* filter;
    const char* extension;
  };
  // The last extension and any directories go, then "-export" and the format's extension are
  // added. An empty name and ".." fall back to Untitled. ".md" has no extension, only a stem, so
  // it keeps its dot and becomes .md-export.json. For "images" the filter label and the extension
  // differ, IMAGES against zip.
  const Case cases[] = {
      {"pdf", "notes.md", "notes-export.pdf", "PDF", "pdf"},
      {"images", "notes.md", "notes-export.zip", "IMAGES", "zip"},
      {"md", "", "Untitled-export.md", "MD", "md"},
      {"md", "Untitled.md", "Untitled-export.md", "MD", "md"},
      {"docx", "a.b.md", "a.b-export.docx", "DOCX", "docx"},
      {"txt", "notes.", "notes-export.txt", "TXT", "txt"},
      {"html", "dir/notes.md", "notes-export.html", "HTML", "html"},
      {"json", ".md", ".md-export.json", "JSON", "json"},
      {"json", "..", "Untitled-export.json", "JSON", "json"},
  };
  for (const auto& c : cases) {
    // Cancelling ends each case without a file, but the request has already been recorded and can
    // be inspected.
    dialogs->cancel();
    EXPECT_EQ(save(c.format, c.name, {1, 2}), ok("null")) << c.name;
    auto request = dialogs->requests().back();
    EXPECT_EQ(request.kind, DialogKind::save_file);
    EXPECT_EQ(request.suggested_name, c.suggested) << c.name;
    // The lines below dereference the filter, so the test must stop here if there is none.
    ASSERT_TRUE(request.filter);
    EXPECT_EQ(request.filter->name, c.filter);
    EXPECT_EQ(request.filter->extensions, std::vector<std::string>{c.extension});
    // Attached to the main window, as the Writer's own dialogs are.
    EXPECT_TRUE(request.parented);
  }
}

TEST_F(ExportDocument, TheFrontHalfRefusesFormatAndSizeBeforeAnyDialog) {
  // No dialog answer is scripted for these three calls, since none of them may get as far as
  // asking.
  EXPECT_EQ(save("PDF", "notes.md", {1}), failed("Choose a supported output format."));
  EXPECT_EQ(save(" pdf", "notes.md", {1}), failed("Choose a supported output format."));
  EXPECT_EQ(save("pdf", "notes.md", Bytes(kLimit + 1, 'x')), failed("Unsupported format or export exceeds 16 MiB."));
  // Has to come before save_as, which shows a dialog and adds a request.
  EXPECT_TRUE(dialogs->requests().empty());

  const std::string path = dir / "full.pdf";
  EXPECT_EQ(save_as(path, Bytes(kLimit, 'x')), ok(quoted(path)));
  EXPECT_EQ(std::filesystem::file_size(path), kLimit);
}

TEST_F(ExportDocument, ArgumentsAreReadInOrderWithTheBridgeSentences) {
  EXPECT_EQ(run(export_document, fake, "export_document", R"({"name":"a","bytes":[]})"),
            failed("The command \"export_document\" needs the argument \"format\"."));
  // 256 is the first number that no longer fits a byte. Such a value is refused, not wrapped to 0,
  // and the whole command fails.
  EXPECT_EQ(run(export_document, fake, "export_document", R"({"format":"md","name":"a","bytes":[1,256]})"),
            failed("The argument \"bytes\" of the command \"export_document\" must be an array of numbers from 0 to 255."));
  EXPECT_TRUE(dialogs->requests().empty());
}

TEST_F(ExportDocument, AChosenNameWithoutTheExactExtensionWritesNothing) {
  // ".pdf" is a bare stem without an extension, "Report.PDF" differs in case, and in
  // "report.pdf.txt" only the last extension counts. The chosen name is never completed or
  // corrected for the user.
  for (const char* name : {"Report.PDF", "report", ".pdf", "report.pdf.txt"}) {
    EXPECT_EQ(save_as(dir / name, {1}), failed("Choose a filename ending in .pdf.")) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  }
  // The expected extension follows the format's output, so "images" asks for .zip and not for a
  // picture type.
  EXPECT_EQ(save_as(dir / "pages.png", {1}, "images"), failed("Choose a filename ending in .zip."));
  // Four names in the loop and one here: each refusal used exactly one dialog.
  EXPECT_EQ(dialogs->requests().size(), 5u);  // never shown again
}

TEST_F(ExportDocument, AnExistingNameOrLinkIsNeverReplaced) {
  const std::string existing = dir / "report.pdf";
  write_file(existing, "keep");
  EXPECT_EQ(save_as(existing, {1, 2, 3}), failed(kExists));
  EXPECT_EQ(file_bytes(existing), "keep");

  const std::string link = dir / "link.pdf";
  // The link points at a file that does not exist. A write that followed it would create
  // target.pdf, so the link itself has to count as an existing name.
  ASSERT_EQ(::symlink((dir / "target.pdf").c_str(), link.c_str()), 0);
  EXPECT_EQ(save_as(link, {1}), failed(kExists));
  EXPECT_FALSE(std::filesystem::exists(dir / "target.pdf"));
  // Neither refusal may leave a temporary file beside the names it did not replace.
  EXPECT_TRUE(dir.temp_files().empty());
}

TEST_F(ExportDocument, OtherWriteFailuresAndAMissingDialogHaveTheirOwnSentences) {
  // The extension is right but the parent folder does not exist, so the failure comes from the
  // write itself and gets the general sentence.
  EXPECT_EQ(save_as(dir / "missing/report.pdf", {1}),
            failed("Export was not saved. Check folder permissions and free space."));

  // Throws the exception the command expects when the desktop has no dialog to offer.
  class NoDialogs final : public quorvalex_platform::dialogs::FileDialogs {
   public:
    std::optional<std::vector<std::filesystem::path>> show(const quorvalex_platform::dialogs::DialogRequest&) override {
      throw DialogUnavailable("no display");
    }
  };
  fake.services.dialogs = std::make_shared<NoDialogs>();
  EXPECT_EQ(save("md", "notes.md", {1}), failed("The save dialog could not be shown. Nothing was exported."));
}

TEST_F(ExportDocument, AJobThatThrowsAnswersTheRuntimeSentence) {
  // Throws something other than DialogUnavailable, so the sentence about the missing dialog must
  // not be used. The command still has to answer, because run waits for a reply.
  class BrokenDialogs final : public quorvalex_platform::dialogs::FileDialogs {
   public:
    std::optional<std::vector<std::filesystem::path>> show(const quorvalex_platform::dialogs::DialogRequest&) override {
      throw std::runtime_error("broken");
    }
  };
  fake.services.dialogs = std::make_shared<BrokenDialogs>();
  EXPECT_EQ(save("md", "notes.md", {1}), failed(kJobFailed));
}

// The open commands with the real opener and a fake xdg-open first on PATH.
class OpenExport : public quorvalex_test::FakeXdgOpen {
 protected:
  // Sends the path as JSON, so quotes and spaces in it reach the command unchanged.
  Answer open(CommandBody body, const char* name, const std::string& path) {
    return run(body, fake, name, "{\"path\":" + quoted(path) + "}");
  }
  Answer open_file(const std::string& path) { return open(open_export_file, "open_export_file", path); }
  Answer open_folder(const std::string& path) { return open(open_export_folder, "open_export_folder", path); }
};

TEST_F(OpenExport, AFileOpensByItsCanonicalPathWithoutWaiting) {
  ScratchDir exports;
  write_file(exports / "notes-export.pdf", "%PDF");
  // The link lies in the same folder and has a valid extension, so it is accepted, but the opener
  // must receive the file it leads to.
  ASSERT_EQ(::symlink((exports / "notes-export.pdf").c_str(), (exports / "alias.pdf").c_str()), 0);
  const std::string canonical = std::filesystem::canonical(exports / "notes-export.pdf").string();
  // The path holds both a "./" step and a link, and the canonical path has neither.
  EXPECT_EQ(open_file(exports.path() + "/./alias.pdf"), ok("null"));  // the fake sleeps on: not waited for
  EXPECT_EQ(recorded(), "1\n" + canonical + "\n");
}

TEST_F(OpenExport, AFolderOpensAsTheCanonicalParent) {
  ScratchDir exports;
  write_file(exports / "a b.md", "# x");
  // The answer is null as for a file, but the program receives the folder alone: the name "a b.md"
  // does not appear in the record.
  EXPECT_EQ(open_folder(exports / "a b.md"), ok("null"));
  EXPECT_EQ(recorded(), "1\n" + std::filesystem::canonical(exports.path()).string() + "\n");
}

TEST_F(OpenExport, PathsThatAreNoLongerExportsNeverStartTheOpener) {
  ScratchDir exports;
  write_file(exports / "Report.PDF", "%PDF");
  write_file(exports / "script.sh", "#!/bin/sh\n");
  std::filesystem::create_directory(exports / "folder.pdf");
  ASSERT_EQ(::symlink((exports / "script.sh").c_str(), (exports / "x.pdf").c_str()), 0);
  ASSERT_EQ(::symlink((exports / "gone.pdf").c_str(), (exports / "dangling.pdf").c_str()), 0);
  // The extension is judged after links are resolved: x.pdf leads to script.sh and is therefore no
  // export. A folder with a matching name, a link to nothing, a path that never existed and an
  // empty path all count as gone. Report.PDF exists but its extension differs in case.
  const std::pair<std::string, std::string> cases[] = {
      {exports / "Report.PDF", kNotExport},   {exports / "script.sh", kNotExport},
      {exports / "x.pdf", kNotExport},        {exports / "folder.pdf", kGone},
      {exports / "dangling.pdf", kGone},      {exports / "never.md", kGone},
      {"", kGone},
  };
  for (const auto& [path, sentence] : cases) {
    // Both commands must give the same sentence, so opening the folder does not get round the
    // checks on the file.
    EXPECT_EQ(open_file(path), failed(sentence)) << path;
    EXPECT_EQ(open_folder(path), failed(sentence)) << path;
  }
  // One check at the end covers all fourteen calls, seven paths through two commands.
  EXPECT_FALSE(was_started());
}

TEST(OpenExportCommands, AnOpenerThatCannotStartIsNamedByTheCommand) {
  ScratchDir exports;
  write_file(exports / "notes.txt", "x");
  FakeServices fake;
  // Unlike for document links, the system's text is passed on here, after a beginning that depends
  // on the command.
  fake.opener->failure = "No such file or directory (os error 2)";
  // Both commands get the same existing file, so every check before the opener passes and only the
  // start can fail.
  auto args = "{\"path\":" + quoted(exports / "notes.txt") + "}";
  EXPECT_EQ(run(open_export_file, fake, "open_export_file", args),
            failed("Could not open the exported file: No such file or directory (os error 2)"));
  EXPECT_EQ(run(open_export_folder, fake, "open_export_folder", args),
            failed("Could not open the export folder: No such file or directory (os error 2)"));
}

}  // namespace
