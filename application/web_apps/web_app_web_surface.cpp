/*
 * Steers one WebKit view packed in a GTK box. load() parks an address and startPendingLoad() sends
 * it once no rule list is compiling, while WebKit's signals arrive in free functions that take the
 * Impl pointer as their data and pass the news on to the owner's callbacks. Domain rules act in
 * two places: as a compiled filter inside WebKit and as the blockedDomains list the navigation
 * handlers check. Call setBlocking() before load(), so that the compile it starts holds the first
 * request back. Signal handlers and compile jobs hold a raw Impl pointer, so the destructor
 * disconnects the former and a weak token stops the latter.
 */
#include "application/web_apps/web_app_web_surface.h"

#include <webkit2/webkit2.h>

#include "application/web_apps/web_app_webkit_calls.h"

#include <filesystem>
#include <map>
#include <memory>

#include "application/core/common/posix_file.h"

namespace vantrel {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string lowered(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string hostOf(const std::string& url) {
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr), g_uri_unref);
  if (!uri || !g_uri_get_host(uri.get())) return {};
  return lowered(g_uri_get_host(uri.get()));
}

std::string schemeOf(const std::string& url) {
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr), g_uri_unref);
  return uri && g_uri_get_scheme(uri.get()) ? lowered(g_uri_get_scheme(uri.get())) : std::string();
}

// Dots are the only character of a host name a content rule's pattern reads specially.
std::string patternFor(const std::string& domain) {
  // "ads.example.com" becomes ^[a-z]+://([^/]*\.)?ads\.example\.com[:/], which matches that host
  // and x.ads.example.com but not badads.example.com. The closing class makes the host end at a
  // port or path, so ads.example.com.org does not match either.
  std::string escaped;
  for (char c : domain) {
    if (c == '.') escaped += "\\";
    escaped.push_back(c);
  }
  return "^[a-z]+://([^/]*\\.)?" + escaped + "[:/]";
}

// One web context per account, kept for the process's life (each owns a network process).
WebKitWebContext* contextFor(const std::string& account) {
  static std::map<std::string, WebKitWebContext*> contexts;
  // The digest is plain hex, so no character of the account id can shape the folder path built
  // from it.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, account.c_str(), -1);
  const std::string key(digest);
  g_free(digest);
  if (auto it = contexts.find(key); it != contexts.end()) return it->second;
  const auto data = std::filesystem::path(g_get_user_data_dir()) / "vantrel" / "web-apps" / key;
  const auto cache = std::filesystem::path(g_get_user_cache_dir()) / "vantrel" / "web-apps" / key;
  WebKitWebContext* context = nullptr;
  try {
    ensureOwnPrivateDir(data, "web-app data folder");
    ensureOwnPrivateDir(cache, "web-app cache folder");
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
  } catch (const std::exception& e) {
    // No private folder (a link, another user's): nothing of the account is kept on disk.
    g_warning("web app: %s; this run keeps no web data", e.what());
    // This context goes into the map too, so later openings by the same account in this run reuse
    // it and do not try the disk again.
    context = webkit_web_context_new_ephemeral();
  }
  contexts.emplace(key, context);
  return context;
}

std::filesystem::path filterFolder() {
  auto dir = std::filesystem::path(g_get_user_cache_dir()) / "vantrel" / "web-app-filters";
  // Only the parents are made here; the last folder is left to ensureOwnPrivateDir. Either call
  // may throw, which applyRules() catches.
  std::filesystem::create_directories(dir.parent_path());
  ensureOwnPrivateDir(dir, "web-app filters");
  return dir;
}

}  // namespace

// State shared by the surface, its signal handlers and its compile jobs. view and content stay
// null when WebKit did not load, so code that uses them tests for that first.
struct WebAppWebSurface::Impl {
  WebAppWebSurface* owner = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitUserContentFilterStore* store = nullptr;
  std::vector<WebAppBlockRule> rules;
  bool adBlocking = true;
  bool popupBlocking = true;
  // Domains in the form blockableDomain() returns, which hostBlocked() relies on; empty while ad
  // blocking is off.
  std::vector<std::string> blockedDomains;
  // The newest address not yet sent; a second load() during a compile replaces the first. Empty
  // means nothing waits.
  std::string pendingUrl;
  int compiling = 0;       // rule lists being compiled; a load waits for them
  int generation = 0;      // the newest rule list
  bool failed = false;
  // Its value is never read: compile jobs keep weak pointers to it, which expire when Impl is
  // deleted.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

namespace {

using Impl = WebAppWebSurface::Impl;

// TRUE tells WebKit the decision has been made here, FALSE leaves it to WebKit's default. Response
// decisions leave first because they are not navigation decisions and the cast below would not fit
// them.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  auto* request = webkit_navigation_action_get_request(nav);
  const std::string uri = webkit_uri_request_get_uri(request);
  const std::string scheme = schemeOf(uri);
  // Frames and pages of http(s) only; a blocked domain is never asked.
  const bool web = scheme == "https" || scheme == "http" || uri == "about:blank";
  if (!web || WebAppWebSurface::hostBlocked(uri, impl->blockedDomains)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No second window: popups open nowhere, or in this view when allowed.
    webkit_policy_decision_ignore(decision);
    // The request comes back through this handler as an ordinary navigation of the view.
    if (!impl->popupBlocking) webkit_web_view_load_request(impl->view, request);
    return TRUE;
  }
  return FALSE;
}

// A script's new window: nowhere while popups are blocked, else in this view.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (impl->popupBlocking) return nullptr;
  auto* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && WebAppWebSurface::showableUrl(uri) && !WebAppWebSurface::hostBlocked(uri, impl->blockedDomains))
    webkit_web_view_load_request(impl->view, request);
  return nullptr;
}

// Started, redirected and committed all report loading as true, finished as false. WebKit also
// sends finished after a failed load, so onLoading(false) then follows onFailed.
void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (event == WEBKIT_LOAD_STARTED) impl->failed = false;
  if (impl->owner->onLoading) impl->owner->onLoading(event != WEBKIT_LOAD_FINISHED);
  if (event == WEBKIT_LOAD_FINISHED && impl->owner->onCanGoBack)
    impl->owner->onCanGoBack(webkit_web_view_can_go_back(view));
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  // A navigation we turned away is no failure of the page.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;
  impl->failed = true;
  if (impl->owner->onFailed) impl->owner->onFailed();
  return TRUE;  // the viewer shows its own card instead of WebKit's page
}

// Certificate errors come on a signal of their own, so the failure has to be reported here as well
// as in onLoadFailed().
gboolean onTlsFailed(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->failed = true;
  if (impl->owner->onFailed) impl->owner->onFailed();
  return TRUE;  // never loaded past a bad certificate
}

// Runs from load() and after each compile, and whichever comes last sends the address. With two
// compiles running, the first to end leaves compiling at 1 and returns here; the second leaves 0
// and the load starts.
void startPendingLoad(Impl* impl) {
  if (impl->compiling > 0 || impl->pendingUrl.empty()) return;
  // Taken out before any callback runs, so a load() made from inside onFailed can park a new
  // address without it being wiped.
  const std::string url = std::move(impl->pendingUrl);
  impl->pendingUrl.clear();
  if (!impl->view || !WebAppWebSurface::showableUrl(url) || WebAppWebSurface::hostBlocked(url, impl->blockedDomains)) {
    impl->failed = true;
    if (impl->owner->onFailed) impl->owner->onFailed();
    return;
  }
  webkit_web_view_load_uri(impl->view, url.c_str());
}

// Travels through WebKit's asynchronous save and is freed by onFilterSaved(). impl may dangle by
// then, so test alive before touching it.
struct CompileJob {
  Impl* impl;
  std::weak_ptr<int> alive;
  int generation;
};

void onFilterSaved(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CompileJob> job(static_cast<CompileJob*>(data));
  GError* error = nullptr;
  // Finished even when the surface is gone, because the result is handed over here and has to be
  // released.
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  if (job->alive.expired()) {
    if (filter) webkit_user_content_filter_unref(filter);
    g_clear_error(&error);
    return;
  }
  Impl* impl = job->impl;
  // Counted down for failed and outdated lists too; otherwise a waiting load would never start.
  --impl->compiling;
  if (filter) {
    // If list 3 finishes after applyRules() has moved on to generation 4, it is dropped, so old
    // rules do not join the new ones.
    if (job->generation == impl->generation) webkit_user_content_manager_add_filter(impl->content, filter);
    webkit_user_content_filter_unref(filter);
  } else {
    g_warning("web app: block rules not compiled: %s", error ? error->message : "?");
  }
  g_clear_error(&error);
  // A failed compile does not hold the page back; the blockedDomains check on navigations still
  // applies.
  startPendingLoad(impl);
}

}  // namespace

WebAppWebSurface::WebAppWebSurface(const std::string& account)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), impl_(new Impl) {
  set_name("WebAppWebSurface");
  impl_->owner = this;
  // Without WebKit the surface stays empty and every page fails to load.
  if (!web_app_webkit::calls().loaded) return;
  impl_->content = webkit_user_content_manager_new();
  // Context and content manager can be given only at construction, hence g_object_new with
  // properties.
  impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contextFor(account),
                                             "user-content-manager", impl_->content, nullptr));
  auto* settings = webkit_web_view_get_settings(impl_->view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(onDecidePolicy), impl_);
  g_signal_connect(impl_->view, "create", G_CALLBACK(onCreate), impl_);
  g_signal_connect(impl_->view, "load-changed", G_CALLBACK(onLoadChanged), impl_);
  g_signal_connect(impl_->view, "load-failed", G_CALLBACK(onLoadFailed), impl_);
  g_signal_connect(impl_->view, "load-failed-with-tls-errors", G_CALLBACK(onTlsFailed), impl_);
  Gtk::Widget* wrapped = Glib::wrap(GTK_WIDGET(impl_->view));
  pack_start(*wrapped, Gtk::PACK_EXPAND_WIDGET);
  wrapped->show();
}

// The base box, and the view in it, outlive this body, so the handlers can still be disconnected
// here, before the Impl they point to is deleted.
WebAppWebSurface::~WebAppWebSurface() {
  if (impl_->view) g_signal_handlers_disconnect_by_data(impl_->view, impl_);
  if (impl_->store) g_object_unref(impl_->store);
  if (impl_->content) g_object_unref(impl_->content);
  delete impl_;
}

// Loading is reported before the address is sent, so a wait for the rules already counts as
// loading.
void WebAppWebSurface::load(const std::string& url) {
  impl_->pendingUrl = url;
  if (onLoading) onLoading(true);
  startPendingLoad(impl_);
}

void WebAppWebSurface::goBack() {
  if (impl_->view) webkit_web_view_go_back(impl_->view);
}

// The flag steers onDecidePolicy() and onCreate(); the setting tells WebKit whether scripts may
// open windows without a user's action.
void WebAppWebSurface::setPopupBlocking(bool on) {
  impl_->popupBlocking = on;
  if (impl_->view) webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(impl_->view), !on);
}

void WebAppWebSurface::setBlocking(std::vector<WebAppBlockRule> rules, bool adBlocking) {
  impl_->rules = std::move(rules);
  impl_->adBlocking = adBlocking;
  applyRules();
}

void WebAppWebSurface::applyRules() {
  // Raised before any early return, so switching ad blocking off also outdates a list still
  // compiling.
  ++impl_->generation;
  if (!impl_->content) return;
  webkit_user_content_manager_remove_all_filters(impl_->content);
  webkit_user_content_manager_remove_all_style_sheets(impl_->content);
  // Cleared ahead of the adBlocking test, so that switching off lifts the navigation check as
  // well.
  impl_->blockedDomains.clear();
  if (!impl_->adBlocking) return;
  std::string css;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& r : impl_->rules) {
    if (r.type == WebAppBlockRuleType::domain) {
      if (auto d = blockableDomain(r.value)) {
        impl_->blockedDomains.push_back(*d);
        list.push_back({{"trigger", {{"url-filter", patternFor(*d)}}}, {"action", {{"type", "block"}}}});
      }
    } else if (hideableSelector(r.value)) {
      css += r.value + " { display: none !important; }\n";
    }
  }
  // At user level, !important outranks even the page's own !important declarations.
  if (!css.empty()) {
    auto* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(impl_->content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  // With selectors alone there is nothing to compile, so a load need not wait.
  if (list.empty()) return;
  const std::string source = list.dump();
  try {
    if (!impl_->store) impl_->store = webkit_user_content_filter_store_new(filterFolder().c_str());
  } catch (const std::exception& e) {
    g_warning("web app: no folder for block rules: %s", e.what());
    return;
  }
  // Raised before the save starts, so a load() right after setBlocking() finds it and waits.
  ++impl_->compiling;
  GBytes* bytes = g_bytes_new(source.data(), source.size());
  // Surfaces share one filter folder; the Impl address keeps the ids of live surfaces apart, the
  // generation those of one surface's lists.
  const std::string id = "rules-" + std::to_string(reinterpret_cast<std::uintptr_t>(impl_)) + "-" +
                         std::to_string(impl_->generation);
  webkit_user_content_filter_store_save(impl_->store, id.c_str(), bytes, nullptr, onFilterSaved,
                                        new CompileJob{impl_, impl_->alive, impl_->generation});
  g_bytes_unref(bytes);
}

std::string WebAppWebSurface::title() const {
  const char* t = impl_->view ? webkit_web_view_get_title(impl_->view) : nullptr;
  return t ? t : "";
}

std::string WebAppWebSurface::currentUrl() const {
  const char* u = impl_->view ? webkit_web_view_get_uri(impl_->view) : nullptr;
  return u ? u : "";
}

// Calls done once: at once with false when there is no view, otherwise after WebKit has drawn the
// visible region. The heap-allocated Job carries path and callback there, and the lambda frees it.
void WebAppWebSurface::snapshotPng(const std::string& path, std::function<void(bool)> done) {
  struct Job {
    std::string path;
    std::function<void(bool)> done;
  };
  if (!impl_->view) {
    done(false);
    return;
  }
  webkit_web_view_get_snapshot(
      impl_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Job> job(static_cast<Job*>(data));
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        bool ok = surface && cairo_surface_write_to_png(surface, job->path.c_str()) == CAIRO_STATUS_SUCCESS;
        if (surface) cairo_surface_destroy(surface);
        job->done(ok);
      },
      new Job{path, std::move(done)});
}

// "*.Ads.Example.com." becomes "ads.example.com", while "*." shrinks to nothing and is refused.
// Allowing only a-z, 0-9, hyphen and dot is what lets patternFor() escape nothing but dots; it
// also means international names must come in their xn-- form.
std::optional<std::string> WebAppWebSurface::blockableDomain(const std::string& value) {
  std::string d = lowered(value);
  while (d.rfind("*.", 0) == 0) d.erase(0, 2);
  while (!d.empty() && d.front() == '.') d.erase(0, 1);
  while (!d.empty() && d.back() == '.') d.pop_back();
  if (d.empty() || d.size() > 253) return std::nullopt;
  for (char c : d)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return std::nullopt;
  return d;
}

bool WebAppWebSurface::hideableSelector(const std::string& value) {
  // One selector, never a way out of its rule into the style sheet around it.
  return !value.empty() && value.find_first_of("{};<>\\") == std::string::npos && value.find("/*") == std::string::npos;
}

bool WebAppWebSurface::showableUrl(const std::string& url) {
  const std::string scheme = schemeOf(url), host = hostOf(url);
  if (host.empty()) return false;
  if (scheme == "https") return true;
  return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1");
}

bool WebAppWebSurface::hostBlocked(const std::string& url, const std::vector<std::string>& domains) {
  const std::string host = hostOf(url);
  if (host.empty()) return false;
  for (const auto& d : domains) {
    if (host == d) return true;
    // For "x.ads.com" (9 characters) and "ads.com" (7), the character at 9 - 7 - 1 = 1 is a dot,
    // so it matches; in "badads.com" the one at index 2 is "d", so it does not.
    if (host.size() > d.size() && host.compare(host.size() - d.size(), d.size(), d) == 0 &&
        host[host.size() - d.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace vantrel
