/*
 * Connects the notice interface to this folder's widgets: toasts go to AppToast with their kind
 * translated, and confirm requests open the confirm dialog and pass its answer back. Installing
 * hands a shared sink to setAppNoticeSink.
 */
#include "application/widgets/shell/app_notice_sink.h"

#include <memory>

#include "application/core/shell/app_notices.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

AppToastKind toastKindOf(AppNoticeKind kind) {
  switch (kind) {
    case AppNoticeKind::message: return AppToastKind::message;
    case AppNoticeKind::success: return AppToastKind::success;
    case AppNoticeKind::error: return AppToastKind::error;
    case AppNoticeKind::info: return AppToastKind::info;
  }
  // Reached only by a value outside the four enumerators, which is shown as a plain message.
  return AppToastKind::message;
}

class ShellNoticeSink : public AppNoticeSink {
 public:
  void toast(Gtk::Widget* context, const std::string& message, AppNoticeKind kind) override {
    AppToast::show(context, message, toastKindOf(kind));
  }
  platform::Task<std::optional<bool>> confirm(Gtk::Widget* context, AppConfirmRequest request) override {
    // The request lives in this frame while the dialog reads its texts.
    auto answer = showAppConfirmDialog(context, request.title, request.confirmLabel, request.message,
                                       request.cancelLabel, request.destructive, request.iconName);
    // Awaiting here, rather than returning the task, keeps this coroutine's frame and the request
    // in it alive until the answer comes.
    co_return co_await std::move(answer);
  }
};

}  // namespace

void installAppNoticeSink() { setAppNoticeSink(std::make_shared<ShellNoticeSink>()); }

}  // namespace vantrel
