// The GTK road: filters in any letter case, and a real chooser on the UI
// thread (when a display is available) answered while the loop keeps running.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "dialogs/gtk_file_dialogs.hpp"

namespace dialogs = quorvalex_platform::dialogs;
namespace fs = std::filesystem;

namespace {

TEST(GtkFileDialogs, FiltersMatchExtensionsInAnyLetterCase) {
  GtkFileFilter* filter = dialogs::gtk_filter_for({"Markdown", {"md", "markdown", "txt"}});
  g_object_ref_sink(filter);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Markdown");
  struct Case {
    const char* name;
    bool shown;
  };
  for (const Case& c : {Case{"REPORT.MD", true}, Case{"notes.Markdown", true}, Case{"a.md", true},
                        Case{"read.TxT", true}, Case{"a.mdx", false}, Case{"md", false}, Case{"a.md.bak", false}}) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = c.name;
    EXPECT_EQ(gtk_file_filter_filter(filter, &info), c.shown) << c.name;
  }
  g_object_unref(filter);
}

GtkFileChooser* open_chooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_FILE_CHOOSER(item->data);
    }
  }
  g_list_free(windows);
  return found;
}

// The test thread plays the UI thread: it runs the default context while the
// dialog call waits on another thread.
template <class Answer>
Answer drive(std::function<Answer()> call, std::function<void(GtkFileChooser*)> user) {
  std::atomic<bool> finished = false;
  Answer answer{};
  std::thread pool([&] {
    answer = call();
    finished = true;
    g_main_context_wakeup(nullptr);
  });
  GtkFileChooser* chooser = nullptr;
  while (!(chooser = open_chooser())) g_main_context_iteration(nullptr, TRUE);
  user(chooser);
  while (!finished) g_main_context_iteration(nullptr, TRUE);
  pool.join();
  return answer;
}

// Without a display of the caller's, the suite runs its own Xvfb on a display
// number of this process's own: servers that pick the first free number
// (-displayfd) at the same moment can end up sharing one.
class GtkChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    if (!g_getenv("DISPLAY") && g_find_program_in_path("Xvfb")) {
      for (int display = 1000 + getpid() % 20000, tries = 0; tries < 20 && !xvfb_; ++display, ++tries) {
        start_xvfb(display);
      }
    }
    usable_ = g_getenv("DISPLAY") && connects();
  }
  static void TearDownTestSuite() {
    if (!xvfb_) return;
    g_subprocess_send_signal(xvfb_, SIGTERM);  // lets the server remove its lock file
    g_subprocess_wait(xvfb_, nullptr, nullptr);
    g_clear_object(&xvfb_);
  }
  void SetUp() override {
    if (!usable_) GTEST_SKIP() << "no display";
  }

 private:
  static bool connects() {
    for (int wait = 0; wait < 100; ++wait) {
      if (gtk_init_check(nullptr, nullptr)) return true;
      g_usleep(50'000);
    }
    return false;
  }
  static void start_xvfb(int display) {
    const std::string name = ":" + std::to_string(display);
    if (fs::exists("/tmp/.X" + std::to_string(display) + "-lock")) return;
    xvfb_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE, nullptr, "Xvfb", name.c_str(), "-nolisten", "tcp",
                             nullptr);
    if (xvfb_) g_setenv("DISPLAY", name.c_str(), TRUE);
  }
  static inline GSubprocess* xvfb_ = nullptr;
  static inline bool usable_ = false;
};

TEST_F(GtkChooser, SaveSuggestsTheNameUnderItsFilter) {
  dialogs::GtkFileDialogs dialogs;
  // A fresh folder: an existing file of the chosen name would open the
  // overwrite question, which nobody here answers.
  std::string pattern = (fs::temp_directory_path() / "gtk-chooser-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const fs::path folder = pattern;
  auto saved = drive<std::optional<fs::path>>(
      [&] { return dialogs.save_file("Untitled.md", {"Markdown", {"md"}}); },
      [&](GtkFileChooser* chooser) {
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "Untitled.md");
        g_free(name);
        GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
        ASSERT_TRUE(filter);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "Markdown");
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        // Let the chooser load the folder before it checks the name.
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        gtk_file_chooser_set_current_name(chooser, "chosen.md");
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
      });
  EXPECT_EQ(saved, folder / "chosen.md");
  fs::remove_all(folder);
}

TEST_F(GtkChooser, CancelAnswersNothingAndSeveralFilesMaybePicked) {
  dialogs::GtkFileDialogs dialogs;
  auto cancelled = drive<std::optional<std::vector<fs::path>>>(
      [&] { return dialogs.pick_files({"Markdown", {"md"}}); },
      [](GtkFileChooser* chooser) {
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      });
  EXPECT_EQ(cancelled, std::nullopt);
  EXPECT_EQ(open_chooser(), nullptr);
}

TEST_F(GtkChooser, AwaitingOnTheUiThreadIsRefused) {
  dialogs::GtkFileDialogs dialogs;
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  EXPECT_THROW(dialogs.pick_folder(), dialogs::DialogUnavailable);
  g_main_context_release(nullptr);
}

}  // namespace
