/*
 * Passes toasts and questions to the one installed sink, held in a function-local static that the
 * setter and both callers share. With no sink, the message goes to the debug log and the question
 * returns nullopt.
 */
#include "application/core/shell/app_notices.h"

#include <glib.h>

namespace vantrel {

namespace {

std::shared_ptr<AppNoticeSink>& installed() {
  static std::shared_ptr<AppNoticeSink> sink;
  return sink;
}

}  // namespace

void setAppNoticeSink(std::shared_ptr<AppNoticeSink> sink) { installed() = std::move(sink); }
const std::shared_ptr<AppNoticeSink>& appNoticeSink() { return installed(); }

void showAppNotice(Gtk::Widget* context, const std::string& message, AppNoticeKind kind) {
  // The local copy keeps the sink alive if the toast installs another one.
  if (const auto sink = installed()) {
    sink->toast(context, message, kind);
    return;
  }
  g_debug("notice without a sink: %s", message.c_str());
}

platform::Task<std::optional<bool>> askAppConfirm(Gtk::Widget* context, AppConfirmRequest request) {
  // The sink stays alive for the whole question even when another one is installed meanwhile.
  const auto sink = installed();
  if (!sink) co_return std::nullopt;
  auto answer = sink->confirm(context, std::move(request));
  co_return co_await std::move(answer);
}

}  // namespace vantrel
