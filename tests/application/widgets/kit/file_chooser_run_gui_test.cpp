// The native file chooser, opened for real over an app window and cancelled, by both roads the
// app opens one (the single-file runner and the composer's multiple pick), in both themes: GTK
// must log no warning or critical, neither at the process's first chooser nor at a later one.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "application/widgets/composer/composer_sheets.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "support/gui_helpers.h"
#include "support/log_capture.h"
#include "support/main_loop_pumps.h"

namespace {

GtkWidget* fileChooserRunShownDialog() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = tops; l; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_mapped(w)) found = w;
  }
  g_list_free(tops);
  return found;
}

class FileChooserRunGuiTest : public testsupport::GuiTest {
 protected:
  // Opens a chooser through `open`, waits until it is on screen and settled, cancels it and
  // waits for the answer; the complaints GTK logged meanwhile are returned one per line.
  std::string cancelOnce(const std::function<platform::Task<void>()>& open) {
    LogCapture log;
    bool answered = false;
    auto wait = [&]() -> platform::Task<void> {  // the lambda outlives its coroutine's frame
      co_await open();
      answered = true;
    };
    auto run = wait();
    GtkWidget* dialog = nullptr;
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return (dialog = fileChooserRunShownDialog()) != nullptr; }));
    if (!dialog) return "no chooser showed";
    EXPECT_TRUE(testsupport::pumpUntilIdle());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return answered; }));
    EXPECT_TRUE(testsupport::pumpUntilIdle());
    std::string all;
    for (const auto& l : log.toolkit) all += l + "\n";
    return all;
  }
};

TEST_F(FileChooserRunGuiTest, OpeningAndCancellingEitherChooserLogsNoToolkitComplaint) {
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return window_->get_mapped(); }));
  std::optional<std::string> picked = "unset";
  auto single = [&]() -> platform::Task<void> {
    auto chooser = Gtk::FileChooserNative::create("Pick", Gtk::FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Pictures");
    filter->add_mime_type("image/*");
    chooser->add_filter(filter);
    picked = co_await vantrel::runFileChooser(chooser, window_.get());
  };
  std::vector<std::string> files = {"unset"};
  auto multiple = [&]() -> platform::Task<void> {
    files = co_await vantrel::chooseFilesWithGtk(window_.get(), "Pick", true, false, true);
  };
  for (const bool dark : {false, true}) {
    (dark ? vantrel::AppTheme::dark() : vantrel::AppTheme::light(true)).apply();
    EXPECT_EQ(cancelOnce(single), "") << (dark ? "dark" : "light") << ", single file";
    EXPECT_FALSE(picked.has_value());
    EXPECT_EQ(cancelOnce(multiple), "") << (dark ? "dark" : "light") << ", composer";
    EXPECT_TRUE(files.empty());
  }
  vantrel::AppTheme::light(true).apply();
}

}  // namespace
