// read_writer_images and pick_writer_image as the page calls them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "scratch_dir.hpp"
#include "dialogs/testing/scripted_file_dialogs.hpp"
#include "images/image_commands.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "writer/session.hpp"

namespace {

using namespace quorvalex_desktop;
using quorvalex_platform::Args;
using quorvalex_platform::dialogs::testing::ScriptedFileDialogs;
using quorvalex_platform::testing::Answer;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// The eight signature bytes of a PNG with nothing after them. The tests expect that alone to pass
// as an image, so its row reads "a.png:8".
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8);

class ImageCommands : public ::testing::Test {
 protected:
  // The body runs once every member is initialised, so dialogs already exists although it is
  // declared after fake. Services and fixture share the one object, which lets a test script the
  // choice and read the recorded request.
  ImageCommands() {
    fake.services.dialogs = dialogs;
    fake.services.states.manage<Session>();
  }
  // Calls the command body directly, without the command table. A reply that never comes turns
  // into a failed "no answer" after the wait, so the test fails instead of hanging.
  Answer run(CommandBody body, const char* name, nlohmann::json args = nlohmann::json::object()) {
    auto reply = std::make_shared<RecordingReply>();
    Call call{name, Args::of(name, std::move(args)), reply, &fake.services};
    body(call);
    // Megabytes of bytes as JSON numbers: generous room for a slow machine.
    return reply->wait(std::chrono::seconds(60)).value_or(Answer{false, "no answer"});
  }
  Answer read(const std::vector<std::string>& sources) {
    return run(images::read_writer_images, "read_writer_images", {{"sources", sources}});
  }
  // Sets the path alone. The guard is a temporary that ends with the statement, so the command can
  // lock the session afterwards.
  void document_at(const std::string& path) { fake.services.states.get<Session>().lock().value()->path = path; }

  // Which sources came back with bytes, in order, as "name:size" or "name:null".
  static std::vector<std::string> summary(const Answer& answer) {
    // The answer is an array of [source, bytes] pairs, with the bytes as a JSON array of numbers,
    // so its size() is the byte count.
    std::vector<std::string> out;
    for (const auto& pair : nlohmann::json::parse(answer.text)) {
      out.push_back(pair[0].get<std::string>() + ":" + (pair[1].is_null() ? "null" : std::to_string(pair[1].size())));
    }
    return out;
  }

  FakeServices fake;
  std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
  ScratchDir dir;
};

TEST_F(ImageCommands, SixteenSourcesAnswerInOrderWithDuplicatesSeventeenFail) {
  write_file(dir / "a.png", kPng);
  document_at(dir / "doc.md");
  std::vector<std::string> sources(16, "a.png");
  sources[3] = "../x.png";
  auto answer = read(sources);
  ASSERT_TRUE(answer.ok) << answer.text;
  auto rows = summary(answer);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], "a.png:8");
  EXPECT_EQ(rows[3], "../x.png:null");
  EXPECT_EQ(rows[15], "a.png:8");

  // One source above the limit fails the whole call; the extra one is not just dropped.
  sources.push_back("a.png");
  EXPECT_EQ(read(sources).text, "Preview supports up to 16 relative images.");
  EXPECT_FALSE(read(sources).ok);
}

TEST_F(ImageCommands, TheRunningTotalStopsEveryLaterImage) {
  // The signature counts towards the size: 8 bytes plus 749,992 of filler.
  write_file(dir / "big.png", kPng + std::string(750'000 - kPng.size(), 'x'));
  write_file(dir / "small.png", kPng);
  document_at(dir / "doc.md");
  // Five of 750,000 fit in 4,000,000; the sixth passes it and keeps counting.
  auto rows = summary(read({"big.png", "big.png", "big.png", "big.png", "big.png", "big.png", "small.png"}));
  // Five images make 3,750,000 and the sixth would make 4,500,000. The last one has 8 bytes and
  // would still fit if the refused image were not counted.
  EXPECT_EQ(rows, (std::vector<std::string>{"big.png:750000", "big.png:750000", "big.png:750000", "big.png:750000",
                                            "big.png:750000", "big.png:null", "small.png:null"}));
}

TEST_F(ImageCommands, ADraftHasNoFolderSoEverySourceIsNull) {
  // Only a.png exists, yet both rows are null, so the missing document path decides and not the
  // missing file.
  write_file(dir / "a.png", kPng);
  EXPECT_EQ(read({"a.png", "b.png"}).text, R"([["a.png",null],["b.png",null]])");
}

TEST_F(ImageCommands, AnUnusableSessionFailsTheWholeCall) {
  try {
    auto document = fake.services.states.get<Session>().lock();
    // Throwing while the guard is alive leaves the session unusable, and the command then fails as
    // a whole instead of answering null per image.
    throw std::runtime_error("fault inside");
  } catch (const std::runtime_error&) {
  }
  auto answer = read({"a.png"});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "The document is busy.");
}

TEST_F(ImageCommands, PickedImagesAllowWebpAndRefuseWithTheirSentence) {
  // The explicit length keeps the three zero bytes; read as a C string, the data would end after 5
  // bytes.
  write_file(dir / "pic.webp", std::string("RIFF\x10\0\0\0WEBP", 12));
  // The name ends in an allowed extension, so the refusal below must come from the content.
  write_file(dir / "notes.png", "hello");
  dialogs->choose(dir / "pic.webp");
  auto answer = run(images::pick_writer_image, "pick_writer_image");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(nlohmann::json::parse(answer.text).size(), 12u);
  auto request = dialogs->requests().at(0);
  EXPECT_EQ(request.filter->name, "Images");
  EXPECT_EQ(request.filter->extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));

  dialogs->choose(dir / "notes.png");
  EXPECT_EQ(run(images::pick_writer_image, "pick_writer_image").text, "Choose a PNG, JPEG or WebP image.");
  // Cancelling is a success that answers null, not a failure.
  dialogs->cancel();
  auto cancelled = run(images::pick_writer_image, "pick_writer_image");
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "null");
}

}  // namespace
