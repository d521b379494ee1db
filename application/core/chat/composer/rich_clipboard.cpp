/*
 * Runs clipboard tools as child processes under a time limit and merges the HTML they print with
 * the plain clipboard text. Each run is a shared ToolRun whose completer is answered by process
 * exit, by the timer or by a failed start. readLinuxHtml tries the tools in order, and
 * readChatPasteText passes its result and the plain text to clipboardToChatPasteText. A missing
 * tool or failed read yields no value, so a paste can still use the other source.
 */
#include "application/core/chat/composer/rich_clipboard.h"

#include <gio/gio.h>
#include <glib.h>

#include <memory>

#include "application/core/chat/composer/rich_paste.h"
#include "application/core/chat/composer/text_units.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

// Owns one reference to the cancellable and, once started, one to the process; the destructor
// drops both.
struct ToolRun {
  platform::Completer<std::optional<std::string>> done;
  GCancellable* cancel = g_cancellable_new();
  GSubprocess* process = nullptr;
  platform::Timer limit;
  ~ToolRun() {
    g_object_unref(cancel);
    if (process) g_object_unref(process);
  }
};

void onCommunicated(GObject* source, GAsyncResult* result, gpointer data) {
  // The run is owned by this callback from here on.
  std::unique_ptr<std::shared_ptr<ToolRun>> holder(static_cast<std::shared_ptr<ToolRun>*>(data));
  auto run = *holder;
  run->limit.cancel();
  gchar* out = nullptr;
  GError* error = nullptr;
  const gboolean ok = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, &error);
  std::optional<std::string> answer;
  // Success with no output gives an empty string, which differs from the nullopt of a failed run.
  if (ok && g_subprocess_get_if_exited(G_SUBPROCESS(source)) && g_subprocess_get_exit_status(G_SUBPROCESS(source)) == 0)
    answer = std::string(out ? out : "");
  g_free(out);
  if (error) g_error_free(error);
  run->done.complete(std::move(answer));
}

}  // namespace

platform::Task<std::optional<std::string>> runClipboardTool(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  // GIO expects a null-terminated array. The pointers refer to strings in argv, which this
  // coroutine owns by value.
  args.push_back(nullptr);
  auto run = std::make_shared<ToolRun>();
  auto task = run->done.task();
  GError* error = nullptr;
  run->process = g_subprocess_newv(args.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                              G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                   &error);
  // A tool that is not installed ends here, which lets readLinuxHtml go on to the next one.
  if (!run->process) {
    if (error) g_error_free(error);
    run->done.complete(std::nullopt);
    co_return co_await std::move(task);
  }
  // The run owns the timer, so a strong capture in the timer's callback would be a reference
  // cycle.
  std::weak_ptr<ToolRun> weak = run;
  run->limit = platform::Timer::once(limit, [weak] {
    if (auto r = weak.lock()) {
      g_subprocess_force_exit(r->process);
      g_cancellable_cancel(r->cancel);
      r->done.complete(std::nullopt);  // the late output is ignored
    }
  });
  // The heap-allocated shared_ptr keeps the run alive until onCommunicated takes it over. GIO
  // calls back after a cancel too, so it is released on that path as well.
  g_subprocess_communicate_utf8_async(run->process, nullptr, run->cancel, onCommunicated, new std::shared_ptr<ToolRun>(run));
  co_return co_await std::move(task);
}

platform::Task<std::optional<std::string>> RichClipboard::readLinuxHtml() {
  const std::vector<std::vector<std::string>> tools = {
      {"wl-paste", "-t", "text/html", "-n"},
      {"xclip", "-selection", "clipboard", "-t", "text/html", "-o"},
  };
  // Each tool gets its own limit, so with the 400 ms default two hanging tools delay the paste by
  // about 800 ms.
  for (const auto& argv : tools) {
    auto t = runClipboardTool(argv);
    auto out = co_await std::move(t);
    if (out) {
      std::string s = composer_text::trimmed(*out);
      if (!s.empty()) co_return s;
    }
  }
  co_return std::nullopt;
}

platform::Task<std::optional<std::string>> RichClipboard::readChatPasteText(PlainReader plain) {
  std::optional<std::string> html;
  try {
    auto t = readLinuxHtml();
    html = co_await std::move(t);
  } catch (const std::exception& e) {
    g_message("RichClipboard desktop html failed: %s", e.what());
  }
  std::optional<std::string> text;
  if (plain) {
    // The plain reader is optional, and a throw from it counts as no text so that HTML already
    // read is still used.
    try {
      auto t = plain();
      text = co_await std::move(t);
    } catch (...) {
      text.reset();
    }
  }
  if ((!html || html->empty()) && (!text || text->empty())) co_return std::nullopt;
  std::string out = clipboardToChatPasteText(html, text);
  // Input that was not empty can still convert to nothing, for instance markup with no text in it.
  if (composer_text::trimmed(out).empty()) co_return std::nullopt;
  co_return out;
}

}  // namespace vantrel
