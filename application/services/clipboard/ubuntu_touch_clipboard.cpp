/*
 * Moves plain text between this process and the display's clipboard, with command-line tools as a
 * second way in an Ubuntu Touch session. A read asks the display, then the tools, then falls back
 * on the last text kept in this process; the first non-empty answer wins. A write through the
 * class stores that last text first, then tries the display, then the tools until one exits 0.
 * Tools that take input share a run record between the waiting coroutine, the GIO callback and a
 * timer, and the first of the latter two to finish decides the result.
 */
#include "application/services/clipboard/ubuntu_touch_clipboard.h"

#include <csignal>

#include <gio/gio.h>
#include <gtkmm/clipboard.h>

#include <memory>

#include "application/core/chat/composer/rich_clipboard.h"
#include "application/core/shell/layout_mode.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

// Applies to each tool, not to the chain: a write whose three tools all hang takes about 3 × 400 =
// 1200 ms.
constexpr std::chrono::milliseconds kToolLimit{400};

std::optional<UbuntuTouchClipboard::Display>& displayOverride() {
  static std::optional<UbuntuTouchClipboard::Display> d;
  return d;
}

std::string& lastText() {
  static std::string text;
  return text;
}

// The callback shares ownership of the completer, which therefore lives until GTK answers, after
// this function has returned.
platform::Task<std::optional<std::string>> readDisplay() {
  if (displayOverride() && displayOverride()->read) return displayOverride()->read();
  auto answer = std::make_shared<platform::Completer<std::optional<std::string>>>();
  auto task = answer->task();
  // An empty clipboard answers with an empty text.
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->request_text([answer](const Glib::ustring& text) {
    answer->complete(text.empty() ? std::nullopt : std::optional<std::string>(text.raw()));
  });
  return task;
}

// `keep`: hand the text to the clipboard manager too, so it outlives the app.
void writeDisplay(const std::string& text, bool keep) {
  if (displayOverride() && displayOverride()->write) return displayOverride()->write(text);
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->set_text(text);
  if (keep) clipboard->store();
}

// For "ab \n" the last kept index is 1, so erasing from 2 leaves "ab"; text of white space alone
// gives npos and is erased from 0.
std::string withoutTrailingSpace(std::string s) {
  const auto end = s.find_last_not_of(" \t\r\n\f\v");
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

struct InputRun {
  platform::Completer<std::optional<int>> done;
  GCancellable* cancel = g_cancellable_new();
  GSubprocess* process = nullptr;
  platform::Timer limit;
  bool finished = false;
  ~InputRun() {
    g_object_unref(cancel);
    if (process) g_object_unref(process);
  }
  // After the limit has answered -1, the cancelled write still calls back with an error; the guard
  // keeps that from completing the run a second time.
  void finish(std::optional<int> code) {
    if (finished) return;
    finished = true;
    limit.cancel();
    done.complete(code);
  }
};

// `data` is a heap-allocated shared_ptr made for this one call: the holder frees it on each
// return, and it has kept the record alive until now.
void onInputDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<InputRun>> holder(static_cast<std::shared_ptr<InputRun>*>(data));
  auto run = *holder;
  GError* error = nullptr;
  const gboolean ok = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, nullptr, nullptr, &error);
  if (error) g_error_free(error);
  if (!ok) return run->finish(std::nullopt);  // the text could not be written (or the limit stopped it)
  GSubprocess* p = G_SUBPROCESS(source);
  // A process ended by a signal has no exit status, so it reports -1, as a timeout does.
  run->finish(g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : -1);
}

}  // namespace

platform::Task<std::optional<int>> runToolWithInput(std::vector<std::string> argv, std::string input,
                                                    std::chrono::milliseconds limit) {
  // A tool that exits without reading its input must not end this process with SIGPIPE: the
  // write then fails with EPIPE and the run counts as failed.
  static const bool pipeSignalIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)pipeSignalIgnored;
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  auto run = std::make_shared<InputRun>();
  auto task = run->done.task();
  run->process = g_subprocess_newv(args.data(),
                                   static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                                 G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                   nullptr);
  if (!run->process) {
    run->finish(std::nullopt);
    co_return co_await std::move(task);
  }
  // The record owns the timer, so a strong reference in the timer's callback would make the record
  // keep itself alive.
  std::weak_ptr<InputRun> weak = run;
  run->limit = platform::Timer::once(limit, [weak] {
    if (auto r = weak.lock()) {
      // Still running: it counts as failed; it is stopped rather than left behind.
      g_subprocess_force_exit(r->process);
      g_cancellable_cancel(r->cancel);
      r->finish(-1);
    }
  });
  g_subprocess_communicate_utf8_async(run->process, input.c_str(), run->cancel, onInputDone,
                                      new std::shared_ptr<InputRun>(run));
  co_return co_await std::move(task);
}

platform::Task<std::optional<std::string>> UbuntuTouchClipboard::readText() {
  std::optional<std::string> shown;
  try {
    auto read = readDisplay();
    shown = co_await std::move(read);
  } catch (...) {
    shown.reset();
  }
  if (shown && !shown->empty()) {
    lastText() = *shown;
    co_return shown;
  }
  if (isUbuntuTouchSession()) {
    const std::vector<std::vector<std::string>> tools = {
        {"wl-paste", "-n"}, {"xclip", "-selection", "clipboard", "-o"}, {"xsel", "--clipboard", "--output"}};
    for (const auto& argv : tools) {
      auto run = runClipboardTool(argv, kToolLimit);
      auto out = co_await std::move(run);
      if (!out) continue;
      // Only tool output is trimmed; the display's text is returned as it came.
      std::string text = withoutTrailingSpace(*out);
      if (text.empty()) continue;
      lastText() = text;
      co_return text;
    }
  }
  if (!lastText().empty()) co_return lastText();
  co_return std::nullopt;
}

// Empty text neither clears the clipboard nor replaces the kept text.
platform::Task<void> UbuntuTouchClipboard::writeText(std::string text) {
  if (text.empty()) co_return;
  lastText() = text;
  try {
    writeDisplay(text, true);
  } catch (...) {
    // The command-line tools may still reach the other apps.
  }
  if (!isUbuntuTouchSession()) co_return;
  const std::vector<std::vector<std::string>> tools = {
      {"wl-copy"}, {"xclip", "-selection", "clipboard"}, {"xsel", "--clipboard", "--input"}};
  for (const auto& argv : tools) {
    auto run = runToolWithInput(argv, text, kToolLimit);
    // None and -1 both differ from 0, so a tool that is missing, hangs or fails leads to the next.
    // Without wl-copy, for example, xclip is tried, and if it exits 0 xsel never starts.
    if (co_await std::move(run) == 0) co_return;
  }
}

void UbuntuTouchClipboard::setDisplayForTesting(std::optional<Display> display) { displayOverride() = std::move(display); }
void UbuntuTouchClipboard::forgetLastTextForTesting() { lastText().clear(); }

// Outside an Ubuntu Touch session the write is done before the finished task is returned, and the
// kept text is left alone.
platform::Task<void> copyPlainTextToClipboard(std::string text) {
  if (text.empty()) return platform::readyTask();
  if (isUbuntuTouchSession()) return UbuntuTouchClipboard::writeText(std::move(text));
  writeDisplay(text, false);
  return platform::readyTask();
}

}  // namespace vantrel
