// The updater against a real HTTPS server on 127.0.0.1 with a test authority,
// with packages signed at test time by minisign with keys made at test time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scratch_dir.hpp"
#include "updates/minisign.hpp"
#include "updates/root_install.hpp"
#include "updates/root_step/install_update.hpp"
#include "updates/updater.hpp"

namespace quorvalex_platform::updates {
namespace {

using quorvalex_test::file_bytes;
using quorvalex_test::mode_of;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// Runs the updater from check to install against a local HTTPS feed and signatures made by
// minisign, and runs the privileged Debian step inside the test process. A test publishes a
// package, its signature and a JSON feed into the server's www folder; an Updater then checks the
// feed, and the handle it returns is passed on to download and install. UpdaterTest holds the
// scratch folder, the server and the keys, and DebianUpdateTest adds the root side, which the
// updater reaches through a callback. Refusals are compared by their full sentence, so rewording a
// message in the updater breaks tests here.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The command goes through a shell, so its arguments need shell quoting. A failing ASSERT records
// a fatal failure but returns from this helper only; the caller continues.
void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// The feed server as a child process; its folder holds www/ and redirects.
class FeedServer {
 public:
  explicit FeedServer(const std::string& folder) {
    std::filesystem::create_directories(folder + "/www/updates");
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      // The child's standard output becomes the pipe, through which it reports the port it listens
      // on.
      dup2(out[1], 1);
      close(out[0]);
      execlp("python3", "python3", QUORVALEX_FEED_SERVER, folder.c_str(), nullptr);
      // Reached only if python3 could not be started. _exit skips the exit handlers and stdio
      // buffers that the fork copied from the parent.
      _exit(127);
    }
    // While the parent kept this write end open, a child that died early would not produce an end
    // of file and the read below would wait forever.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    // Port 0 marks a server that did not start; SetUp turns it into a failed assertion.
    if (!lines || std::fscanf(lines, "%d", &port_) != 1) port_ = 0;
    // Closes the underlying read end of the pipe too.
    if (lines) std::fclose(lines);
    ca_file_ = folder + "/ca.pem";
  }
  ~FeedServer() {
    kill(pid_, SIGTERM);
    // Reaps the child, so no zombie stays behind for the rest of the run.
    waitpid(pid_, nullptr, 0);
  }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::string& ca_file() const { return ca_file_; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string ca_file_;
};

struct Keys {
  std::string public_file, secret_file;
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server.port(), 0) << "the feed server did not start";
    // The updater is configured with the first key. The second is equally valid but unknown to it,
    // for the cases signed by somebody else.
    release = make_keys("release");
    other = make_keys("other");
    std::ifstream key(release.public_file);
    std::string text((std::istreambuf_iterator<char>(key)), {});
    // The configured form is the base64 of the whole public key file, comment line included, and
    // not just its key line.
    configured_key = base64(text);
    // This content, and the mode 0755 set next, are what later assertions use to tell an untouched
    // AppImage from a replaced one.
    write_file(appimage, "old release");
    ::chmod(appimage.c_str(), 0755);
  }

  Keys make_keys(const std::string& name) {
    Keys keys{dir / (name + ".pub"), dir / (name + ".key")};
    // -W creates the secret key without a password, so neither this command nor the later signing
    // stops at a prompt; -f overwrites existing key files.
    run("minisign -G -W -f -p " + keys.public_file + " -s " + keys.secret_file);
    return keys;
  }

  // Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. The two
  // bytes of "md" give 0x6D6400, whose digits are 27, 22 and 16, so the result is "bWQ=", with '='
  // for the absent third byte. An empty text gives an empty result.
  static std::string base64(const std::string& text) {
    std::string out;
    const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < text.size(); i += 3) {
      // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
      // would spoil the upper bits.
      unsigned n = static_cast<unsigned char>(text[i]) << 16;
      if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
      if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
      out += table[(n >> 18) & 63];
      out += table[(n >> 12) & 63];
      out += i + 1 < text.size() ? table[(n >> 6) & 63] : '=';
      out += i + 2 < text.size() ? table[n & 63] : '=';
    }
    return out;
  }

  // Signs `file` and answers the signature text.
  std::string sign(const std::string& file, const Keys& keys, const std::string& trusted, bool legacy = false) {
    // The trusted comment is covered by the signature as well, which is why the tests can rely on
    // the version and file name in it. -l selects minisign's older form, which signs the file
    // itself and not its hash.
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + keys.secret_file + " -m " + file + " -x " + file +
        ".minisig -t '" + trusted + "'");
    return file_bytes(file + ".minisig");
  }

  // Publishes `bytes` as the AppImage of `version` with `signature` in the feed.
  void publish(const std::string& version, const std::string& bytes, const std::string& signature,
               const std::string& url = "") {
    // The bytes go to the same place whatever the version or URL, so a test can announce one
    // address while the package lies at another.
    write_file(www("/updates/quorvalex.AppImage"), bytes);
    nlohmann::json feed{{"version", version},
                        {"notes", "Faster previews."},
                        {"appimage", {{"url", url.empty() ? server.origin() + "/updates/quorvalex.AppImage" : url},
                                      {"signature", signature}}}};
    write_file(www("/updates/stable.json"), feed.dump());
  }

  std::string signed_package(const std::string& bytes, const std::string& trusted, const Keys& keys,
                             bool legacy = false) {
    // Signs a scratch file and not the published one. That lets a test publish bytes that differ
    // from those it signed.
    write_file(dir / "package", bytes);
    return sign(dir / "package", keys, trusted, legacy);
  }

  // Takes a path as the server sees it: "/updates/stable.json" becomes www/updates/stable.json in
  // the scratch folder.
  std::string www(const std::string& path) { return dir / ("www" + path); }

  Updater updater(InstallTarget target) {
    UpdaterOptions options;
    options.feed_url = server.origin() + "/updates/stable.json";
    options.release_key = configured_key;
    // With 0.5.0 as the running version, a feed that announces 0.6.0 is an update and one that
    // announces 0.5.0 is not.
    options.running = *parse_release_version("0.5.0");
    options.target = std::move(target);
    options.download_folder = dir / "downloads";
    // The server's certificate comes from a test authority, so HTTPS to it works only with this
    // file named.
    options.ca_file = server.ca_file();
    return Updater(std::move(options));
  }
  Updater appimage_updater() { return updater({InstallKind::appimage, appimage}); }

  ScratchDir dir;
  // Declared after the folder because it is built from its path. Members are destroyed in reverse
  // order, so the server is stopped before the folder object goes.
  FeedServer server{dir.path()};
  Keys release, other;
  std::string configured_key;
  std::string appimage = dir / "Quorvalex.AppImage";
};

TEST_F(UpdaterTest, AGoodUpdateIsDownloadedWithProgressVerifiedAndReplacesTheAppImage) {
  // Covers both signature forms minisign can write: "ED" over a hash of the file, and the older
  // "Ed" over the file itself.
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "Ed" : "ED");
    // The letter differs between the rounds, so the second cannot pass on the AppImage that the
    // first one installed.
    const std::string package(300'000, legacy ? 'L' : 'P');
    publish("0.6.0", package, signed_package(package, "version:0.6.0 file:quorvalex.AppImage", release, legacy));
    auto subject = appimage_updater();
    auto found = subject.check(15'000);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value().has_value());
    EXPECT_EQ(found.value()->version, "0.6.0");
    EXPECT_EQ(found.value()->notes, "Faster previews.");

    std::vector<DownloadProgress> events;
    auto downloaded = subject.download(found.value()->handle, 600'000, [&](const DownloadProgress& p) { events.push_back(p); });
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    // One start, at least one chunk and one finish make three events at the least.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, DownloadProgress::Kind::started);
    EXPECT_EQ(events.front().content_length, package.size());
    EXPECT_EQ(events.back().kind, DownloadProgress::Kind::finished);
    std::size_t total = 0;
    // The sum runs over the start and finish events too, so they must not report bytes of their
    // own; the total has to be exactly 300,000.
    for (const auto& event : events) total += event.chunk_length;
    EXPECT_EQ(total, package.size());

    auto installed = subject.install(found.value()->handle);
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(file_bytes(appimage), package);
    // The mask keeps the set-id and sticky bits in the comparison, so the new file must have the
    // old mode 0755 and nothing more.
    EXPECT_EQ(mode_of(appimage) & 07777, 0755u);
    EXPECT_TRUE(dir.temp_files().empty());
  }
}

TEST_F(UpdaterTest, RefusedPackagesLeaveTheAppImageAsItWas) {
  const std::string package = "new release";
  const std::string good_trusted = "version:0.6.0 file:quorvalex.AppImage";
  struct Case {
    const char* name;
    // Stored as a function and run inside the loop, since the cases share one feed, one package
    // and one signature file that each overwrites.
    std::function<void()> publish;
    std::string sentence;
  };
  const std::vector<Case> cases{
      {"signature of other bytes",
       [&] { publish("0.6.0", package, signed_package("something else", good_trusted, release)); },
       "The update signature does not match the downloaded package."},
      {"another key",
       [&] { publish("0.6.0", package, signed_package(package, good_trusted, other)); },
       "The update was signed with another key than the release key."},
      {"trusted comment altered",
       [&] {
         std::string signature = signed_package(package, "version:0.4.0 file:quorvalex.AppImage", release);
         // Both texts are 13 characters long, so only the version changes. The signature over the
         // package still matches; the one that covers the trusted comment no longer does.
         signature.replace(signature.find("version:0.4.0"), 13, "version:0.6.0");
         publish("0.6.0", package, signature);
       },
       "The trusted comment of the update signature was altered."},
      {"older signed release replayed",
       [&] { publish("0.6.0", package, signed_package(package, "version:0.4.0 file:quorvalex.AppImage", release)); },
       "The downloaded package is version 0.4.0, not the announced 0.6.0."},
      {"Debian package listed as the AppImage",
       [&] { publish("0.6.0", package, signed_package(package, "version:0.6.0 file:quorvalex-desktop.deb", release)); },
       "The update's signature names no .AppImage file for this installation."},
      {"signature without a file name",
       [&] { publish("0.6.0", package, signed_package(package, "version:0.6.0", release)); },
       "The update's signature names no .AppImage file for this installation."},
      {"signature without a version",
       [&] { publish("0.6.0", package, signed_package(package, "file:quorvalex.AppImage", release)); },
       "The update's signature names no release version."},
      {"package redirected",
       [&] {
         publish("0.6.0", package, signed_package(package, good_trusted, release), server.origin() + "/moved");
         // A line holds the path asked for and the address to redirect to. The announced URL lies
         // on the update server itself, so the feed is accepted and the refusal comes from the
         // download.
         write_file(dir / "redirects", "/moved " + server.origin() + "/updates/quorvalex.AppImage\n");
       },
       "The update server answered with a redirect, which updates never follow."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what an earlier case may have left; removing a file that does not exist is no error.
    std::filesystem::remove(dir / "redirects");
    c.publish();
    auto subject = appimage_updater();
    auto found = subject.check(15'000);
    // The check succeeds in all of these cases, because it judges the feed, and the flaw lies in
    // the package or its delivery.
    ASSERT_TRUE(found.ok() && found.value().has_value());
    auto downloaded = subject.download(found.value()->handle, 600'000, [](const DownloadProgress&) {});
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), c.sentence);
    // The handle from the check is still at hand, so this shows that a refused download does not
    // leave behind something that can be installed.
    auto installed = subject.install(found.value()->handle);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "The update has not been downloaded and verified yet.");
    EXPECT_EQ(file_bytes(appimage), "old release");
    EXPECT_TRUE(dir.temp_files().empty());
  }
}

TEST_F(UpdaterTest, TheCheckOffersOnlyNewerReleasesFromItsOwnOrigin) {
  const std::string signature = signed_package("x", "version:0.5.0", release);
  publish("0.5.0", "x", signature);
  auto same = appimage_updater().check(15'000);
  ASSERT_TRUE(same.ok()) << same.error();
  // Being up to date is a success without a value, distinct from the errors that follow.
  EXPECT_FALSE(same.value().has_value());

  // Scheme, port and path equal the server's own; the differing host alone is enough for a
  // refusal.
  publish("0.6.0", "x", signature, "https://127.0.0.2:" + std::to_string(server.port()) + "/updates/quorvalex.AppImage");
  auto elsewhere = appimage_updater().check(15'000);
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_EQ(elsewhere.error(), "The release feed names a package outside the update server.");

  // This time the feed itself is redirected. Its target is not published, so following it could
  // not produce the expected sentence.
  write_file(dir / "redirects", "/updates/stable.json " + server.origin() + "/other.json\n");
  auto redirected = appimage_updater().check(15'000);
  ASSERT_FALSE(redirected.ok());
  EXPECT_EQ(redirected.error(), "The update server answered with a redirect, which updates never follow.");

  UpdaterOptions unconfigured;
  // The .invalid domain is reserved and does not resolve. The sentence below therefore comes from
  // recognising the address, not from a failed connection.
  unconfigured.feed_url = "https://updates.quorvalex.invalid/updates/stable.json";
  unconfigured.target = {InstallKind::appimage, appimage};
  auto nowhere = Updater(std::move(unconfigured)).check(15'000);
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error(), "This build of Quorvalex has no update server.");

  auto unmanaged = updater({InstallKind::system, "/usr/bin/quorvalex"}).check(15'000);
  ASSERT_FALSE(unmanaged.ok());
  EXPECT_EQ(unmanaged.error(), kManagedBySystem);
}

// The Debian road: the user side downloads and checks; the root step (its
// program's whole work, started here as pkexec starts it, by this test's own
// user) copies, checks again and hands its copy to the installer, which
// records what it was given.
class DebianUpdateTest : public UpdaterTest {
 protected:
  void SetUp() override {
    // The skip returns before the base fixture makes its keys and files, so a run without root
    // rights ends quickly.
    if (::geteuid() != 0) GTEST_SKIP() << "the root step runs as root only";
    UpdaterTest::SetUp();
    std::filesystem::create_directories(root_base);
    ::chmod(root_base.c_str(), 0700);
    root.release_key = configured_key;
    root.running_version = "0.5.0";
    root.work_base = root_base;
    // With sh -c, the first argument after the script is $0, so the package path added to this
    // command arrives there. The script copies that package to one file and notes its path in
    // another, which lets tests see both what was installed and from where.
    root.install_command = {"/bin/sh", "-c", "cp \"$0\" '" + installed + "' && echo \"$0\" > '" + installed_from + "'"};
  }

  // The root step as pkexec runs it for the user `caller`, its outcome as the user side reads it.
  quorvalex_core::Result<void, std::string> run_step(const RootInstallRequest& request,
                                                      const std::string& caller = std::to_string(::getuid())) {
    // The arguments follow the order of the command line: subcommand, package, signature, version.
    // The caller is passed as text because pkexec hands the user id over in an environment
    // variable.
    const auto outcome = root_step::run_root_step({"install-update", request.package, request.signature, request.version},
                                                  caller.c_str(), root);
    // Any status other than 0 is reduced to its message, so tests compare sentences and not exit
    // codes here.
    if (outcome.status == 0) return {};
    return quorvalex_core::err(outcome.message);
  }

  void publish_deb(const std::string& bytes, const std::string& trusted) {
    write_file(www("/updates/quorvalex.deb"), bytes);
    nlohmann::json feed{{"version", "0.6.0"},
                        {"deb", {{"url", server.origin() + "/updates/quorvalex.deb"},
                                 {"signature", signed_package(bytes, trusted, release)}}}};
    write_file(www("/updates/stable.json"), feed.dump());
  }

  // Downloads the feed's package and installs it with `root_side` in place of pkexec.
  quorvalex_core::Result<void, std::string> update(
      const std::function<quorvalex_core::Result<void, std::string>(const RootInstallRequest&)>& root_side) {
    UpdaterOptions options;
    options.feed_url = server.origin() + "/updates/stable.json";
    options.release_key = configured_key;
    options.running = *parse_release_version("0.5.0");
    options.target = {InstallKind::deb, "/usr/bin/quorvalex"};
    options.download_folder = dir / "downloads";
    options.ca_file = server.ca_file();
    // The updater calls this at install time with the paths of its download and the announced
    // version; a test can alter the files or the request before passing them on.
    options.install_as_root = root_side;
    Updater subject(std::move(options));
    auto found = subject.check(15'000);
    // EXPECT and not ASSERT, since ASSERT needs a function that returns nothing.
    EXPECT_TRUE(found.ok() && found.value().has_value());
    auto downloaded = subject.download(found.value()->handle, 600'000, [](const DownloadProgress&) {});
    EXPECT_TRUE(downloaded.ok()) << downloaded.error();
    return subject.install(found.value()->handle);
  }

  bool root_folder_is_empty() const { return std::filesystem::is_empty(root_base); }

  std::string root_base = dir / "root-only";
  std::string installed = dir / "installed.deb";
  std::string installed_from = dir / "installed-from";
  root_step::RootInstallSettings root;
  const std::string package = "debian package";
  const std::string trusted = "version:0.6.0 file:quorvalex-desktop_0.6.0_amd64.deb";
};

TEST_F(DebianUpdateTest, TheRootSideInstallsItsOwnVerifiedCopyWithItsDependencies) {
  publish_deb(package, trusted);
  // Kept outside the callback, so the request can be examined after the installation.
  RootInstallRequest asked;
  auto done = update([&](const RootInstallRequest& request) {
    asked = request;
    return run_step(request);
  });
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(asked.version, "0.6.0");
  EXPECT_EQ(file_bytes(installed), package);
  // The installer got the private copy, by an absolute path ending in .deb
  // (apt-get takes only such a path for a file), never the user's download.
  const std::string from = file_bytes(installed_from);
  EXPECT_TRUE(from.starts_with(root_base + "/quorvalex-update-")) << from;
  EXPECT_TRUE(from.ends_with(".deb\n")) << from;
  // Neither side keeps anything: the root step has removed its private copy, and the user's
  // download folder is empty as well.
  EXPECT_TRUE(root_folder_is_empty());
  EXPECT_TRUE(names_in(dir / "downloads").empty());
}

TEST_F(DebianUpdateTest, AFileSwappedAfterTheUserSidesCheckIsRefusedByTheRootSide) {
  publish_deb(package, trusted);
  auto done = update([&](const RootInstallRequest& request) {
    // Another process of the same user, between the user side's check and the administrator's approval.
    write_file(request.package, "tampered package");
    return run_step(request);
  });
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "The update signature does not match the downloaded package.");
  EXPECT_FALSE(std::filesystem::exists(installed));
  EXPECT_TRUE(root_folder_is_empty());
}

TEST_F(DebianUpdateTest, TheRootSideRefusesWhatTheUserSideWouldRefuse) {
  publish_deb(package, trusted);
  struct Case {
    const char* name;
    // Alters a request that the user side has already found good, so the refusal has to come from
    // the root step.
    std::function<void(RootInstallRequest&)> change;
    std::string sentence;
  };
  const std::string other_signature = dir / "other.minisig";
  const std::vector<Case> cases{
      {"another version than the feed's", [](RootInstallRequest& r) { r.version = "0.7.0"; },
       "The downloaded package is version 0.6.0, not the announced 0.7.0."},
      {"no release version", [](RootInstallRequest& r) { r.version = "0.6"; },
       "The update's version is not a release version."},
      {"an AppImage's signature",
       [&](RootInstallRequest& r) {
         // Package, signature and version agree with one another here; the file name in the
         // trusted comment is the only thing wrong.
         write_file(r.package, "appimage");
         write_file(other_signature, signed_package("appimage", "version:0.6.0 file:Quorvalex.AppImage", release));
         r.signature = other_signature;
       },
       "The update's signature names no .deb file for this installation."},
      {"an older release",
       [&](RootInstallRequest& r) {
         write_file(r.package, "old");
         write_file(other_signature, signed_package("old", "version:0.5.0 file:q.deb", release));
         r.signature = other_signature;
         // Request, signature and package all say 0.5.0, which is also the running version. Equal
         // counts as not newer, so installing the same release again is refused too.
         r.version = "0.5.0";
       },
       "The downloaded package is version 0.5.0, which is not newer than this one."},
      {"another key",
       [&](RootInstallRequest& r) {
         // Signed over the right bytes with the right comment, so the key is the only difference.
         write_file(other_signature, signed_package(package, trusted, other));
         r.signature = other_signature;
       },
       "The update was signed with another key than the release key."},
      {"a symbolic link",
       [&](RootInstallRequest& r) {
         // The link leads to the good package, so following it would succeed. Error 40 is Linux's
         // ELOOP, the answer to opening a link with O_NOFOLLOW.
         std::filesystem::create_symlink(r.package, dir / "link.deb");
         r.package = dir / "link.deb";
       },
       "Could not read the update package: Too many levels of symbolic links (os error 40)"},
      {"a FIFO",
       [&](RootInstallRequest& r) {
         ::mkfifo((dir / "fifo.deb").c_str(), 0600);
         // A plain open for reading would block on a FIFO until a writer came, so a root step that
         // did that would hang here.
         r.package = dir / "fifo.deb";
       },
       "The update package is not a regular file."},
      {"more than 512 MiB",
       [&](RootInstallRequest& r) {
         write_file(dir / "large.deb", "");
         // Extends the file to 536,870,913 bytes, one over the limit, without writing them; on
         // common Linux file systems it takes up almost no space.
         std::filesystem::resize_file(dir / "large.deb", 512ull * 1'048'576 + 1);
         r.package = dir / "large.deb";
       },
       "The update package is larger than its limit."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto done = update([&](const RootInstallRequest& given) {
      // Works on a copy, so the user side's own request stays as it was.
      RootInstallRequest request = given;
      c.change(request);
      return run_step(request);
    });
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), c.sentence);
    EXPECT_FALSE(std::filesystem::exists(installed));
    // Holds for the cases refused before a copy was made as well as for those refused after it.
    EXPECT_TRUE(root_folder_is_empty());
  }
}

TEST_F(DebianUpdateTest, AFailedInstallationIsReportedAndLeavesNoCopy) {
  publish_deb(package, trusted);
  // 100 is the status apt-get ends with on an error.
  root.install_command = {"/bin/sh", "-c", "exit 100"};
  auto done = update([&](const RootInstallRequest& request) { return run_step(request); });
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "The package installation did not complete.");
  EXPECT_TRUE(root_folder_is_empty());
}

TEST_F(DebianUpdateTest, TheRootStepOpensTheUsersFilesWithTheUsersRightsOnly) {
  publish_deb(package, trusted);
  // nobody may pass through the folders and read the signature, not the package.
  ::chmod(dir.path().c_str(), 0711);
  auto done = update([&](const RootInstallRequest& request) {
    // Mode 0711 lets others pass through a folder whose entry names they know, but not list it.
    // The package then stays readable to its owner alone, so its own mode decides the outcome and
    // not the folders on the way.
    for (const auto& file : {request.package, request.signature})
      ::chmod(std::filesystem::path(file).parent_path().c_str(), 0711);
    ::chmod(request.signature.c_str(), 0644);
    ::chmod(request.package.c_str(), 0600);
    // The process is root, which could read a file of mode 0600. Permission denied therefore shows
    // that the file was opened with the rights of user 65534.
    return run_step(request, "65534");
  });
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "Could not read the update package: Permission denied (os error 13)");
  EXPECT_FALSE(std::filesystem::exists(installed));
  // The step changes its identity inside this very process, so the effective ids must be back at 0
  // even after a refusal; otherwise the tests that follow would run without root rights.
  EXPECT_EQ(::geteuid(), 0u);
  EXPECT_EQ(::getegid(), 0u);
}

TEST(RootStep, RunsOnlyAsPkexecStartsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "the root step runs as root only";
  const root_step::RootInstallSettings settings;
  // Named for the three arguments that follow the subcommand.
  const std::vector<std::string> three{"install-update", "a.deb", "a.minisig", "0.6.0"};
  const std::string no_pkexec = "This step runs only through pkexec, which names the calling user.";
  struct Case {
    std::vector<std::string> arguments;
    const char* pkexec_uid;
    std::string sentence;
  };
  // The first two cases name a plausible caller, so the number of arguments is what gets refused;
  // the others have good arguments and a bad caller. 4294967295 is the user id -1 in 32 bits,
  // which the set-id calls read as "leave unchanged", and 99999999999 does not fit into 32 bits.
  // 4000000000 fits and is refused only because no such account is expected on the machine.
  const std::vector<Case> cases{
      {{"install-update", "a.deb", "a.minisig"}, "0", "Usage: install-update PACKAGE SIGNATURE VERSION"},
      {{"install-update", "a.deb", "a.minisig", "0.6.0", "--force"}, "0", "Usage: install-update PACKAGE SIGNATURE VERSION"},
      {three, nullptr, no_pkexec},
      {three, "", no_pkexec},
      {three, "-1", no_pkexec},
      {three, "1000x", no_pkexec},
      {three, " 1000", no_pkexec},
      {three, "4294967295", no_pkexec},
      {three, "99999999999", no_pkexec},
      {three, "4000000000", "The calling user has no account on this system."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pkexec_uid ? c.pkexec_uid : "unset");
    const auto outcome = root_step::run_root_step(c.arguments, c.pkexec_uid, settings);
    // Status 2 is shared by usage errors and unacceptable callers.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, c.sentence);
  }
}

TEST_F(DebianUpdateTest, TheRootStepChecksItsOwnVersion) {
  publish_deb(package, trusted);
  // Two numbers are not a release version. Without a valid version of its own, the root step could
  // not tell whether a package is newer.
  root.running_version = "0.5";
  auto done = update([&](const RootInstallRequest& request) { return run_step(request); });
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "This program's own version is not a release version.");
  EXPECT_FALSE(std::filesystem::exists(installed));
}

TEST(RootInstallRequest, PkexecRunsTheRootStepsProgramByItsOwnPathAndItsRefusalIsReported) {
  // A pkexec that records its arguments and answers as the real one does: 126 when the
  // administrator dismissed the prompt, else the program's own exit status. Another one,
  // first on PATH, must never be the one started.
  ScratchDir dir;
  // The script writes its arguments, one per line, into a file beside itself and exits with the
  // number found in the shared status file. Where that arguments file appears thus tells which of
  // the two programs ran.
  const auto fake = [&](const std::string& folder) {
    std::filesystem::create_directories(dir / folder);
    write_file(dir / (folder + "/pkexec"),
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\nexit $(cat \"" + dir / "status" + "\")\n");
    ::chmod((dir / (folder + "/pkexec")).c_str(), 0755);
  };
  fake("named");
  fake("on-path");
  // Copied before the change, so that the old value can be put back at the end.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (dir / "on-path" + ":" + path).c_str(), 1);
  EXPECT_EQ(std::string(kPkexecProgram), "/usr/bin/pkexec");
  const RootInstallRequest request{"/home/u/.cache/u/.tmpAb12Cd", "/home/u/.cache/u/.tmpEf34Gh", "0.6.0"};
  const std::vector<std::pair<std::string, std::string>> answers{
      {"0", ""}, {"126", "The installation was not authorised."}, {"1", "The package installation did not complete."}};
  for (const auto& [status, sentence] : answers) {
    SCOPED_TRACE(status);
    // Set before each request, because the script reads its exit status from here.
    write_file(dir / "status", status);
    auto done = request_root_install(dir / "named/pkexec", kRootStepProgram, request);
    EXPECT_EQ(done.ok() ? "" : done.error(), sentence);
    // The full text is compared: the root step's program comes first, then package, signature and
    // version, with no option or shell in between.
    EXPECT_EQ(file_bytes(dir / "named/arguments"),
              "/usr/libexec/quorvalex/install-update\n/home/u/.cache/u/.tmpAb12Cd\n/home/u/.cache/u/.tmpEf34Gh\n0.6.0\n");
    // The second program was first on PATH, so a lookup by bare name would have left this file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "on-path/arguments"));
  }
  ::setenv("PATH", path.c_str(), 1);
}

TEST_F(UpdaterTest, InstallationsThatCannotUpdateSayWhy) {
  struct Case {
    std::string feed;
    InstallTarget target;
    // Empty when the installation can update itself.
    std::optional<std::string> reason;
  };
  const std::string served = server.origin() + "/updates/stable.json";
  // The kinds that cannot update are paired with the working feed, so the reason they give stems
  // from the kind. The unconfigured address is paired with a kind that could otherwise update.
  const std::vector<Case> cases{
      {served, {InstallKind::appimage, appimage}, std::nullopt},
      {served, {InstallKind::deb, "/usr/bin/quorvalex"}, std::nullopt},
      {"https://updates.quorvalex.invalid/updates/stable.json", {InstallKind::deb, "/usr/bin/quorvalex"},
       "This build of Quorvalex has no update server."},
      {served, {InstallKind::source, "/home/u/quorvalex/build/quorvalex"},
       "This copy of Quorvalex was built from source and does not update itself."},
      {served, {InstallKind::system, "/usr/bin/quorvalex"}, kManagedBySystem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.program + " " + c.feed);
    UpdaterOptions options;
    options.feed_url = c.feed;
    options.target = c.target;
    EXPECT_EQ(Updater(std::move(options)).unavailable(), c.reason);
  }
}

TEST(InstallTargets, ABuildRunFromItsBuildFolderIsASourceBuildAndAnAppImageIsItsOwnFile) {
  ::unsetenv("APPIMAGE");
  // The kind follows from where the running program lies, here the build folder of the tests, as
  // long as APPIMAGE is not set.
  EXPECT_EQ(detect_install_target().kind, InstallKind::source);
  ::setenv("APPIMAGE", "/home/u/Apps/Quorvalex.AppImage", 1);
  const auto appimage = detect_install_target();
  ::unsetenv("APPIMAGE");
  // Compared after the variable is unset again, so a failure here does not leak it into later
  // tests.
  EXPECT_EQ(appimage.kind, InstallKind::appimage);
  EXPECT_EQ(appimage.program, "/home/u/Apps/Quorvalex.AppImage");
}

TEST_F(UpdaterTest, StartUpSweepsInterruptedDownloadsOnly) {
  const std::string downloads = dir / "downloads";
  std::filesystem::create_directories(downloads);
  // Six characters after ".tmp" mark an interrupted download. ".tmpshort" has only five and stays,
  // as does a file without the prefix.
  write_file(downloads + "/.tmpAb12Cd", "half a package");
  write_file(downloads + "/notes.txt", "kept");
  write_file(downloads + "/.tmpshort", "kept");
  auto subject = appimage_updater();
  subject.sweep_downloads();
  EXPECT_EQ(names_in(downloads), (std::vector<std::string>{".tmpshort", "notes.txt"}));
}

TEST(MinisignKeys, TheConfiguredKeyMustBeTheTwoLineTextOfOneKey) {
  // A key line whose comment names another key id is refused, and so is any other length.
  const std::string line = "RWQBAgMEBQYHCAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  EXPECT_TRUE(minisign::read_public_key("untrusted comment: minisign public key 0807060504030201\n" + line + "\n").ok());
  // The second comment has the same id bytes in reverse order, so a reader that took them the
  // wrong way round would fail both expectations.
  EXPECT_FALSE(minisign::read_public_key("untrusted comment: minisign public key 0102030405060708\n" + line + "\n").ok());
  EXPECT_FALSE(minisign::read_configured_key("dW50cnVzdGVk").ok());
}

TEST(MinisignKeys, AKeyIdPrintedWithoutLeadingZerosNamesTheSameKey) {
  // minisign writes the id as a number: a key whose id starts with a zero byte has a shorter comment.
  const std::string line = "RWQBAgMEBQYHAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  // The same number with 16, 13 and 14 digits, so the id has to be compared as a number and not as
  // text.
  for (const std::string named : {"0007060504030201", "7060504030201", "07060504030201"}) {
    SCOPED_TRACE(named);
    EXPECT_TRUE(minisign::read_public_key("untrusted comment: minisign public key " + named + "\n" + line + "\n").ok());
  }
  // In turn: a digit lost at the end, another digit in front, no id, and a stray character behind
  // a correct id. The last would pass if parsing simply stopped at the first character that is not
  // a hexadecimal digit.
  for (const std::string named : {"706050403020", "17060504030201", "", "7060504030201x"}) {
    SCOPED_TRACE(named);
    EXPECT_FALSE(minisign::read_public_key("untrusted comment: minisign public key " + named + "\n" + line + "\n").ok());
  }
  // The configured form of the shorter text is shorter than 152 characters.
  EXPECT_TRUE(minisign::read_configured_key("dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzA2MDUwNDAzMDIwMQpSV1FCQWdNRUJRWUhBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo=").ok());
}

}  // namespace
}  // namespace quorvalex_platform::updates
