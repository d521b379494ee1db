/*
 * Hands a video to the phone's own player by placing it in the user's video folder and sending its
 * URI to the URL dispatcher. Placing runs on a worker; the dispatch starts a command-line tool and
 * tries a second one if the first fails. Names of decrypted videos are appended to a list file in
 * that folder, and the cleanup later deletes what the list names. A failed dispatch comes back as
 * false, so the caller can try another way.
 */
#include "application/screens/media_viewer/ubuntu_touch_video_handoff.h"

#include <gio/gio.h>

#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include "application/core/errors/app_errors.h"
#include "application/core/media_viewer/video_handoff_rules.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDecryptedList = ".decrypted";

// For " a b \n" the first kept index is 1 and the last is 3, so 3 characters remain: "a b". Text
// of blanks alone gives an empty string.
std::string trimmedText(std::string s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// One run of a program, shared by the coroutine, the time limit and GIO's callback. It owns the
// process and the cancellable and releases both with the last reference.
struct ToolRun {
  platform::Completer<std::pair<int, std::string>> done;
  GCancellable* cancel = g_cancellable_new();
  GSubprocess* process = nullptr;
  platform::Timer limit;
  bool finished = false;
  ~ToolRun() {
    g_object_unref(cancel);
    if (process) g_object_unref(process);
  }
  void finish(int code, std::string err) {
    // The first result wins. After a timeout GIO's callback still arrives, and completing twice
    // must not happen.
    if (finished) return;
    finished = true;
    limit.cancel();
    done.complete({code, std::move(err)});
  }
};

// The program's exit code (-1: it could not start, crashed or ran out of time) and its errors.
platform::Task<std::pair<int, std::string>> runTool(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  // These pointers refer into `argv`, which stays alive in the coroutine's frame; the array must
  // end with a null.
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  auto run = std::make_shared<ToolRun>();
  auto task = run->done.task();
  GError* error = nullptr;
  run->process = g_subprocess_newv(args.data(),
                                   static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
                                   &error);
  if (!run->process) {
    // The task was taken earlier, so completing it here lets the wait below return the failure
    // like any other result.
    run->finish(-1, error ? error->message : "could not start");
    if (error) g_error_free(error);
    co_return co_await std::move(task);
  }
  // The run owns its timer, so a strong reference in the timer's callback would keep both alive in
  // a cycle.
  std::weak_ptr<ToolRun> weak = run;
  run->limit = platform::Timer::once(limit, [weak] {
    if (auto r = weak.lock()) {
      g_subprocess_force_exit(r->process);
      g_cancellable_cancel(r->cancel);
      r->finish(-1, "timed out");
    }
  });
  g_subprocess_communicate_utf8_async(
      run->process, nullptr, run->cancel,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the heap-allocated reference passed as user data. It kept the run alive until
        // now, and the holder frees it on leaving.
        std::unique_ptr<std::shared_ptr<ToolRun>> holder(static_cast<std::shared_ptr<ToolRun>*>(data));
        auto r = *holder;
        gchar* err = nullptr;
        GError* e = nullptr;
        const gboolean ok = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, nullptr, &err, &e);
        std::string text = err ? err : (e ? e->message : "");
        g_free(err);
        if (e) g_error_free(e);
        GSubprocess* p = G_SUBPROCESS(source);
        // The exit status is valid only after a normal exit, so a program ended by a signal gives
        // -1.
        r->finish(ok && g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : -1, std::move(text));
      },
      new std::shared_ptr<ToolRun>(run));
  co_return co_await std::move(task);
}

}  // namespace

fs::path ubuntuTouchVideoFolder() {
  const char* env = g_getenv("HOME");
  const std::string home = trimmedText(env ? env : "");
  // A HOME of blanks counts as missing, so the folder cannot turn into a relative path.
  if (home.empty()) throw StateError("HOME is unavailable");
  return fs::path(home) / "Videos" / "Vantrel";
}

// Puts the video under its player-visible name and returns that path. File system errors without
// an error code throw, for instance when `file` does not exist.
fs::path placeUbuntuTouchVideo(const fs::path& file, const MediaInfo& media, bool decrypted) {
  const fs::path folder = ubuntuTouchVideoFolder();
  fs::create_directories(folder);
  const fs::path target = folder / ubuntuTouchVideoFileName(media);
  std::error_code ec;
  const auto size = fs::file_size(file);
  bool placed = false;
  if (fs::exists(target, ec)) {
    // An earlier copy of the same size is this video; another one is replaced.
    if (fs::file_size(target, ec) == size && !ec) placed = true;
    else fs::remove(target, ec);
  }
  if (!placed) {
    ec.clear();
    // A hard link avoids writing the data a second time but works only within one file system;
    // otherwise the file is copied.
    fs::create_hard_link(file, target, ec);
    if (ec || !fs::exists(target)) fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    // Readable by the player, never executable.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
  }
  if (decrypted) {
    // Appended on each opening, so a name may be listed twice. The second removal then simply
    // finds nothing.
    std::ofstream list(folder / kDecryptedList, std::ios::app);
    list << target.filename().string() << '\n';
  }
  return target;
}

void removeUbuntuTouchDecryptedVideos() {
  try {
    const fs::path folder = ubuntuTouchVideoFolder();
    // A missing list ends the loop before its first pass, so this may run at any start.
    std::ifstream list(folder / kDecryptedList);
    std::string name;
    std::error_code ec;
    while (std::getline(list, name)) {
      // Names only: a line never reaches outside the folder.
      if (name.empty() || fs::path(name).filename() != fs::path(name) || name == "." || name == "..") continue;
      fs::remove(folder / name, ec);
    }
    // The list goes last, so names are still on record if the loop is cut short.
    fs::remove(folder / kDecryptedList, ec);
  } catch (const std::exception&) {
    // No HOME: nothing was placed.
  }
}

// Each tool gets the full `limit`, so the whole call can take about twice that. Exit code 0 counts
// as accepted.
platform::Task<UbuntuTouchDispatch> dispatchUbuntuTouchVideo(fs::path placed, std::chrono::milliseconds limit) {
  UbuntuTouchDispatch out;
  const std::string uri = ubuntuTouchVideoUri(fs::absolute(placed).string());
  auto viaBus = runTool({"gdbus", "call", "--session", "--dest", "com.lomiri.URLDispatcher", "--object-path",
                         "/com/lomiri/URLDispatcher", "--method", "com.lomiri.URLDispatcher.DispatchURL", uri, ""},
                        limit);
  const auto [busCode, busErr] = co_await std::move(viaBus);
  if (busCode == 0) {
    out.accepted = true;
    co_return out;
  }
  // A bus call that ran out of time reads "gdbus(-1): timed out".
  out.notes.push_back("gdbus(" + std::to_string(busCode) + "): " + trimmedText(busErr));
  auto viaHelper = runTool({"lomiri-url-dispatcher", uri}, limit);
  const auto [helperCode, helperErr] = co_await std::move(viaHelper);
  if (helperCode == 0) {
    out.accepted = true;
    out.byHelper = true;
    co_return out;
  }
  out.notes.push_back("dispatcher(" + std::to_string(helperCode) + "): " + trimmedText(helperErr));
  co_return out;
}

// Errors while placing the file pass to the caller; a refused dispatch is logged and reported,
// then returned as false.
platform::Task<bool> openUbuntuTouchVideo(fs::path file, MediaInfo media, bool decrypted) {
  auto place = platform::runInWorker([file, media, decrypted] { return placeUbuntuTouchVideo(file, media, decrypted); });
  const fs::path placed = co_await std::move(place);
  auto& telemetry = UtRemoteDebug::instance();
  telemetry.reportVideo("external_dispatch", {}, media.url, decrypted);
  auto dispatch = dispatchUbuntuTouchVideo(placed);
  const UbuntuTouchDispatch result = co_await std::move(dispatch);
  if (result.accepted) {
    telemetry.reportVideo(result.byHelper ? "external_dispatch_ok_helper" : "external_dispatch_ok", {}, media.url,
                          decrypted);
  } else {
    std::string notes;
    for (const auto& n : result.notes) notes += (notes.empty() ? "" : " | ") + n;
    g_message("Ubuntu Touch video hand-off failed: %s", notes.c_str());
    telemetry.reportVideo("external_dispatch_failed", notes, media.url, decrypted);
  }
  co_return result.accepted;
}

}  // namespace vantrel
