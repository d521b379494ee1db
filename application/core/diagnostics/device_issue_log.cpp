#include "application/core/diagnostics/device_issue_log.h"

#include <glib.h>

#include <algorithm>
#include <functional>

#include "application/core/errors/api_error_message.h"
#include "application/core/errors/photo_manager_errors.h"
#include "platform/async/errors.h"

namespace vantrel {

namespace {

std::string fingerprintOf(const std::string& key) {
  gchar* h = g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.c_str(), -1);
  std::string out(h, 16);
  g_free(h);
  return out;
}

// Errors that say nothing about a fault: cancellations and the like.
bool isBenign(const std::exception& e) {
  if (auto* f = dynamic_cast<const ApiException*>(&e)) {
    return f->kind == platform::http::FailureKind::cancelled;
  }
  if (dynamic_cast<const platform::OperationCancelled*>(&e) != nullptr) return true;
  // An asset removed meanwhile, a thumbnail the photo library could not make: expected noise.
  return isBenignPhotoManagerFailure(PhotoManagerFailure{.text = e.what()});
}

bool isTransient(const std::exception& e) {
  if (auto* f = dynamic_cast<const ApiException*>(&e)) return isTransientNetworkError(*f);
  return isTransientNetworkFailureMessage(e.what());
}

}  // namespace

DeviceIssueLog::DeviceIssueLog() {
  // The log's own reporting channels never report themselves.
  quietPrefixes_ = {"/api/crash-reports", "/api/diagnostic", "/api/ut-debug"};
}

DeviceIssueLog& DeviceIssueLog::instance() {
  static DeviceIssueLog log;
  return log;
}

bool DeviceIssueLog::isQuietPath(const std::string& path) const {
  return std::any_of(quietPrefixes_.begin(), quietPrefixes_.end(),
                     [&](const std::string& p) { return path.rfind(p, 0) == 0; });
}

void DeviceIssueLog::record(const std::string& source, const std::string& message, nlohmann::json context,
                            const std::string& fingerprintKey) {
  const auto now = std::chrono::system_clock::now();
  const std::string fp = fingerprintOf(source + "\n" + fingerprintKey);
  for (auto& e : entries_) {
    if (e.fingerprint == fp) {
      e.count += 1;
      e.lastAt = now;
      e.context = std::move(context);
      changed();
      return;
    }
  }
  if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
  entries_.push_back(IssueLogEntry{fp, source, message, std::move(context), 1, now, now});
  changed();
}

void DeviceIssueLog::clear() {
  entries_.clear();
  changed();
}

int DeviceIssueLog::addChangeListener(std::function<void()> listener) {
  listeners_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void DeviceIssueLog::removeChangeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void DeviceIssueLog::changed() {
  // A listener may remove itself (or another) while it runs.
  const auto listeners = listeners_;
  for (const auto& [id, fn] : listeners) {
    if (fn) fn();
  }
}

void DeviceIssueLog::recordApiError(const platform::http::RequestFailure& f) {
  try {
    auto& log = instance();
    if (f.request.extraIsTrue("pausedReject") || f.request.extraIsTrue("silentApiError")) return;
    const int status = f.response ? f.response->status : 0;
    if (status < 500) return;
    const std::string path = requestApiPath(f);
    if (log.isQuietPath(path)) return;
    if (isTransientNetworkError(f)) return;
    nlohmann::json ctx = {{"path", path},
                          {"method", platform::http::methodName(f.request.method)},
                          {"statusCode", status},
                          {"kind", platform::http::failureKindName(f.kind)}};
    if (log.sessionOffline_) ctx["sessionOffline"] = true;
    if (log.airplaneMode_) ctx["airplaneMode"] = true;
    std::string message = std::string(platform::http::methodName(f.request.method)) + " " + path + " → " +
                          std::to_string(status);
    log.record("api_error", message, std::move(ctx), message);
  } catch (...) {
    // The issue log never fails its caller.
  }
}

void DeviceIssueLog::recordZoneError(const std::exception_ptr& error, const std::string& stack) {
  try {
    if (!error) return;
    auto& log = instance();
    std::string text;
    nlohmann::json ctx = nlohmann::json::object();
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (isBenign(e) || isTransient(e)) return;
      text = e.what();
      if (auto* f = dynamic_cast<const ApiException*>(&e)) {
        ctx["path"] = requestApiPath(*f);
        ctx["method"] = platform::http::methodName(f->request.method);
        if (f->response) ctx["statusCode"] = f->response->status;
      }
    } catch (...) {
      text = "unknown exception";
    }
    if (!log.visibleChatId_.empty()) ctx["visibleChatId"] = log.visibleChatId_;
    if (!stack.empty()) ctx["stack"] = stack;
    log.record("zone_error", text, std::move(ctx), text);
  } catch (...) {
  }
}

void DeviceIssueLog::recordFrameworkError(const FrameworkErrorDetails& d) {
  try {
    auto& log = instance();
    if (isTransientNetworkFailureMessage(d.exceptionText)) return;
    nlohmann::json ctx = {{"library", d.library}, {"context", d.context}};
    if (!log.visibleChatId_.empty()) ctx["visibleChatId"] = log.visibleChatId_;
    if (!d.stack.empty()) ctx["stack"] = d.stack;
    log.record("framework_error", d.exceptionText, std::move(ctx), d.library + "\n" + d.exceptionText);
  } catch (...) {
  }
}

}  // namespace vantrel
