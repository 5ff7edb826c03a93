// publisher_request through the command handler: the data folder, the
// request read from the call's own text, and replies as sentences only.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "commands/command_handler.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "scratch_dir.hpp"

namespace {

using quorvalex_platform::Args;
using quorvalex_platform::testing::Answer;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;

class PublisherRequest : public ::testing::Test {
 protected:
  // Neither folder level exists yet, so the first request has to create both.
  void SetUp() override { use_folder(dir / "profile/publisher"); }
  void TearDown() override { unsetenv("QUORVALEX_PUBLISHER_DATA_DIR"); }
  // The folder is looked up for each request, not once per process, so a test can switch it
  // between two calls.
  void use_folder(const std::string& folder) { setenv("QUORVALEX_PUBLISHER_DATA_DIR", folder.c_str(), 1); }

  // Takes raw text instead of a JSON value, because a parsed object could not carry the repeated
  // keys that some tests send.
  Answer call(const std::string& args) {
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_TRUE(quorvalex_desktop::command_handler(fake.services, "publisher_request", args, reply));
    return reply->wait(std::chrono::seconds(30)).value_or(Answer{false, "no answer"});
  }
  // The mask removes the file type and keeps the permission bits: 040700 becomes 0700. If stat
  // fails, the zeroed struct gives 0, which matches no expected mode.
  static mode_t mode_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  quorvalex_test::ScratchDir dir;
  FakeServices fake;
};

TEST_F(PublisherRequest, CreatesTheFolderOwnerOnlyOnEveryRequest) {
  EXPECT_EQ(call(R"({"request":{"op":"list"}})"), (Answer{true, "[]"}));
  EXPECT_EQ(mode_of(dir / "profile/publisher"), 0700u);
  // Loosens the folder on purpose. The next request only asks for capabilities, yet it must bring
  // back 0700.
  chmod((dir / "profile/publisher").c_str(), 0755);
  EXPECT_EQ(call(R"({"request":{"op":"capabilities"}})").ok, true);
  EXPECT_EQ(mode_of(dir / "profile/publisher"), 0700u);

  const std::string submit =
      R"({"request":{"op":"submit","submission":{"id":"a","title":"T","markdown":"M",)"
      R"("targets":[{"platform":"x","mode":"simulation"}]}}})";
  ASSERT_TRUE(call(submit).ok);
  // A separate call finds job "a" again by its id, so the submission has to outlive the call that
  // made it.
  const Answer ran = call(R"({"request":{"op":"run_next","id":"a"}})");
  EXPECT_NE(ran.text.find(R"("status":"simulated")"), std::string::npos) << ran;
  EXPECT_TRUE(std::filesystem::exists(dir / "profile/publisher/jobs.json"));
}

TEST_F(PublisherRequest, FailuresAreTheEngineSentenceAlone) {
  EXPECT_EQ(call(R"({"request":{"op":"nope"}})"), (Answer{false, "Unknown publishing operation."}));
  // The key is present here but holds no operation, which the engine refuses; with the key absent,
  // the next line gets the sentence for a missing argument.
  EXPECT_EQ(call(R"({"request":5})"), (Answer{false, "Choose an operation."}));
  EXPECT_EQ(call("{}"), (Answer{false, Args::of("publisher_request", {}).missing("request")}));
  // A key given twice is refused where it stands, not silently merged.
  EXPECT_EQ(call(R"({"request":{"op":"network_check","network":{"mode":"direct","mode":"custom"}}})"),
            (Answer{false, "Invalid network configuration."}));
  EXPECT_EQ(call(R"({"request":{"op":"run_next","id":"a","credentials":{"devto":"1","devto":"2"}}})"),
            (Answer{false, "Invalid session credentials."}));
  EXPECT_EQ(call(R"({"request":{"op":"list"},"request":{"op":"capabilities"}})"),
            (Answer{false, "Choose an operation."}));

  use_folder("");
  EXPECT_EQ(call(R"({"request":{"op":"list"}})"), (Answer{false, "Could not protect Publisher storage."}));
  // A regular file in place of a parent folder makes creation fail for every user, root included,
  // which permissions alone would not.
  quorvalex_test::write_file(dir / "file", "x");
  use_folder(dir / "file/below");
  EXPECT_EQ(call(R"({"request":{"op":"list"}})"), (Answer{false, "Could not create Publisher storage."}));
}

// An OpenSSL that offers no digest makes the webhook signature throw inside
// the job. OpenSSL reads its configuration once per process, so the request
// runs in a fresh one.
TEST_F(PublisherRequest, AJobThatDoesNotCompleteAnswersTheWorkerSentence) {
  // This style starts the test program again for the child and reruns the test up to the exit
  // statement, so OpenSSL has not yet read a configuration there. A plain fork would inherit
  // whatever this process had already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  quorvalex_test::write_file(dir / "openssl.cnf",
                             "openssl_conf = init\n[init]\nalg_section = algorithms\n"
                             "[algorithms]\ndefault_properties = fips=yes\n");
  const std::string submit =
      R"({"request":{"op":"submit","submission":{"id":"a","title":"T","markdown":"M",)"
      R"("targets":[{"platform":"webhook","mode":"webhook","endpoint":"https://127.0.0.1:9/hook"}]}}})";
  // Confirmation and a webhook credential are both given, so that the run gets as far as the
  // signature.
  const std::string run = R"({"request":{"op":"run_next","id":"a","confirmed":true,)"
                          R"("credentials":{"webhook":")" + std::string(40, 's') + R"("}}})";
  // Failures recorded in the child do not reach this process, so its results travel through
  // stderr. The leading 1 says that the submission worked, and the rest is the answer of the run.
  // The explicit exit is needed because a statement that merely returns counts as a failed death
  // test.
  EXPECT_EXIT(
      {
        setenv("OPENSSL_CONF", (dir / "openssl.cnf").c_str(), 1);
        const bool submitted = call(submit).ok;
        std::fprintf(stderr, "%d %s\n", submitted, call(run).text.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "1 Publisher worker stopped\\. Check the platform before retrying\\.");
}

}  // namespace
