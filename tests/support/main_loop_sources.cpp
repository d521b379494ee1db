#include "support/main_loop_sources.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <glibmm/main.h>
#include <sigc++/functors/slot_base.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "support/test_env.h"

namespace testsupport {

namespace {

// GLib's record of a callback set with g_source_set_callback(): {ref_count, func, data, notify}.
struct PlainCallback {
  guint refCount;
  GSourceFunc func;
  gpointer data;
  GDestroyNotify notify;
};

std::string sourceFunctionName(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? out.get() : name;
}

// Where the symbolizer's answer for `offset` in `object` is kept; empty when the object cannot be
// looked at. A rebuilt object has another size or time, so another folder.
std::string answerCacheFile(const char* object, const char* offset) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(object, ec);
  if (ec) return {};
  const auto time = std::filesystem::last_write_time(object, ec);
  if (ec) return {};
  const std::string key = std::string(object) + "|" + std::to_string(size) + "|" +
                          std::to_string(time.time_since_epoch().count());
  char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.c_str(), -1);
  const std::filesystem::path dir = outDir() / "symbolizer-answers" / std::string(digest, 16);
  g_free(digest);
  return (dir / offset).string();
}

// Written whole or not at all (GLib writes beside it and renames): processes running beside this
// one read the same files.
void keepAnswer(const std::string& file, const std::string& answer) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  if (!ec) g_file_set_contents(file.c_str(), answer.data(), static_cast<gssize>(answer.size()), nullptr);
}

const PlainCallback* plainCallbackOf(GSource* s, const void* table) {
  return s->callback_funcs == table && s->callback_data ? static_cast<const PlainCallback*>(s->callback_data) : nullptr;
}

// The source attached just before this call.
GSource* newestSource() {
  const guint id = MainLoopSources::nextId();
  return id > 1 ? g_main_context_find_source_by_id(nullptr, id - 1) : nullptr;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Named by GLib, GDK, GTK and the libraries on them, or the app's process-wide queue.
bool libraryName(const std::string& n) {
  for (const char* p : {"[gtk+]", "[gtk]", "GDK", "[gio]", "[glib-networking]", "Soup", "GCancellable"})
    if (startsWith(n, p)) return true;
  return n == "platform::postToMain" || n == "platform timers";
}

}  // namespace

MainLoopSources::MainLoopSources() : buildDir_(outDir().parent_path().string() + "/") {
  {
    GSource* s = g_idle_source_new();
    g_source_set_callback(s, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    plainCallbacks_ = s->callback_funcs;
    g_source_unref(s);
  }
  {
    sigc::connection c = Glib::signal_timeout().connect([] { return false; }, 3600000);
    if (GSource* s = newestSource())
      if (const auto* cb = plainCallbackOf(s, plainCallbacks_)) glibmm_ = cb->func;
    c.disconnect();
  }
}

guint MainLoopSources::nextId() {
  GSource* s = g_idle_source_new();
  const guint id = g_source_attach(s, nullptr);
  g_source_destroy(s);
  g_source_unref(s);
  return id;
}

// The function at `pc` as the debug information names it, with its file and line (llvm-symbolizer
// where the machine has it; asked once per address). Code of a library built elsewhere is named by
// its library; empty for the app's code the symbolizer cannot name.
std::string MainLoopSources::symbolize(const void* pc) {
  if (auto it = names_.find(pc); it != names_.end()) return it->second;
  std::string& name = names_[pc];
  Dl_info info{};
  if (!pc || !dladdr(pc, &info) || !info.dli_fname) return name;
  if (!startsWith(info.dli_fname, buildDir_.c_str()))
    return name = "in " + std::filesystem::path(info.dli_fname).filename().string();
  static const std::string tool = [] {
    gchar* path = g_find_program_in_path("llvm-symbolizer");
    std::string s = path ? path : "";
    g_free(path);
    return s;
  }();
  if (tool.empty()) return name = info.dli_sname ? sourceFunctionName(info.dli_sname) : std::string();
  char offset[32];
  std::snprintf(offset, sizeof offset, "0x%zx",
                static_cast<std::size_t>(static_cast<const char*>(pc) - static_cast<const char*>(info.dli_fbase)));
  // Loading the library's debug information costs the symbolizer most of a second, and every test
  // process names the same few callbacks: the answers are kept on disk for the processes after it,
  // per build of the object (its path, size and time).
  const auto cached = answerCacheFile(info.dli_fname, offset);
  if (!cached.empty()) {
    gchar* kept = nullptr;
    if (g_file_get_contents(cached.c_str(), &kept, nullptr, nullptr)) {
      name = kept;
      g_free(kept);
      return name;
    }
  }
  const std::string obj = std::string("--obj=") + info.dli_fname;
  const gchar* argv[] = {tool.c_str(), "--demangle", "--functions=linkage", "--no-inlines",
                         obj.c_str(),  offset,       nullptr};
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out,
                    nullptr, &status, nullptr))
    return name;
  std::istringstream lines(out ? out : "");
  g_free(out);
  std::string function, where;
  std::getline(lines, function);
  std::getline(lines, where);
  if (!function.empty() && function != "??") {
    if (const auto up = where.rfind("/../"); up != std::string::npos) where = where.substr(up + 4);
    name = function + (where.empty() || startsWith(where, "??") ? "" : " (" + where + ")");
  }
  if (!cached.empty()) keepAnswer(cached, name);
  return name;
}

LeftSource MainLoopSources::describe(GSource* s) {
  LeftSource left;
  const std::string kind = s->source_funcs == &g_timeout_funcs          ? "timeout"
                           : s->source_funcs == &g_idle_funcs           ? "idle"
                           : s->source_funcs == &g_child_watch_funcs    ? "child watch"
                           : s->source_funcs == &g_unix_fd_source_funcs ? "fd watch"
                                                                        : "source";
  std::ostringstream out;
  out << kind;
  const char* rawName = g_source_get_name(s);
  const std::string name = rawName ? rawName : "";
  if (!name.empty()) out << " \"" << name << "\"";
  if (const gint64 ready = g_source_get_ready_time(s); ready >= 0) {
    left.dueUs = ready;
    out << " due in " << std::max<gint64>(0, (ready - g_get_monotonic_time()) / 1000) << " ms";
  }
  // What runs it says whose it is: the callback where one was set, else the source's dispatch.
  std::string runs;
  if (const auto* cb = plainCallbackOf(s, plainCallbacks_)) {
    if (cb->func == glibmm_ && cb->data) {
      // glibmm's record starts with the slot, whose caller is instantiated for its functor.
      const auto* slot = static_cast<const sigc::slot_base*>(cb->data);
      runs = "a glibmm slot " + (slot->rep_ ? symbolize(reinterpret_cast<const void*>(slot->rep_->call_)) : "");
    } else {
      runs = symbolize(reinterpret_cast<const void*>(cb->func));
    }
  } else if (s->source_funcs && s->source_funcs->dispatch) {
    runs = symbolize(reinterpret_cast<const void*>(s->source_funcs->dispatch));
  }
  if (!runs.empty()) out << " (" << runs << ")";
  left.text = out.str();
  left.owner = ownerOf(name, runs);
  return left;
}

SourceOwner MainLoopSources::ownerOf(const std::string& name, const std::string& runs) {
  const auto runsIn = [&](const char* what) { return runs.find(what) != std::string::npos; };
  if (libraryName(name) || startsWith(runs, "in ") || runsIn("platform::releaseFreedHeapWhenQuiet"))
    return SourceOwner::library;
  if (runsIn("platform::delay(") || runsIn("platform/http/client.cpp") || runsIn("vantrel::runClipboardTool("))
    return SourceOwner::runsToItsEnd;
  return SourceOwner::app;
}

MainLoopSources::Mark MainLoopSources::now() { return {nextId(), platform::realClockNextArmedForTesting()}; }

std::vector<LeftSource> MainLoopSources::attachedSince(const Mark& from) {
  std::vector<LeftSource> out;
  const guint end = nextId();
  for (guint id = from.source; id < end; ++id)
    if (GSource* s = g_main_context_find_source_by_id(nullptr, id)) out.push_back(describe(s));
  // The real clock's timers share one source: each is named by what it runs, as a source is.
  for (const auto& t : platform::realClockTimersForTesting(from.timer)) {
    LeftSource left;
    left.dueUs = t.dueUs;
    const std::string runs =
        "a platform::Timer running " + (t.core->fn ? sourceFunctionName(t.core->fn.target_type().name()) : "nothing");
    left.text = "timeout due in " + std::to_string(std::max<gint64>(0, (t.dueUs - g_get_monotonic_time()) / 1000)) +
                " ms (" + runs + ")";
    left.owner = ownerOf("", runs);
    out.push_back(std::move(left));
  }
  return out;
}

}  // namespace testsupport
