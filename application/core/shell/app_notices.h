#pragma once
// Toasts and questions asked for by state code. The kernel and the state of the features show
// no widgets themselves: the shell's widgets install the sink when they register. Without a sink
// a toast is only logged and a question answers as dismissed.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

enum class AppNoticeKind { message, success, error, info };

// A yes/no question in the one dialog frame.
struct AppConfirmRequest {
  std::string title;
  std::string confirmLabel;
  std::string message;
  std::optional<std::string> cancelLabel;  // none: the active language's "Cancel"
  bool destructive = false;
  std::string iconName;
};

class AppNoticeSink {
 public:
  virtual ~AppNoticeSink() = default;
  // `context` is the asking view (nullptr: the window on top).
  virtual void toast(Gtk::Widget* context, const std::string& message, AppNoticeKind kind) = 0;
  // True only for the confirm button, false for cancel, none when dismissed.
  virtual platform::Task<std::optional<bool>> confirm(Gtk::Widget* context, AppConfirmRequest request) = 0;
};

void setAppNoticeSink(std::shared_ptr<AppNoticeSink> sink);
const std::shared_ptr<AppNoticeSink>& appNoticeSink();

void showAppNotice(Gtk::Widget* context, const std::string& message, AppNoticeKind kind = AppNoticeKind::message);
platform::Task<std::optional<bool>> askAppConfirm(Gtk::Widget* context, AppConfirmRequest request);

}  // namespace vantrel
