#pragma once
// What the app's shared overlays show now: the top modal, the dialog in it, the toast.
#include <gtkmm/label.h>

#include <string>

#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/gui_helpers.h"

namespace testsupport {

inline Gtk::Widget* topModal() {
  return vantrel::ModalLayer::top() ? vantrel::ModalLayer::top()->child() : nullptr;
}

inline vantrel::AppDialog* topDialog() { return dynamic_cast<vantrel::AppDialog*>(topModal()); }

inline std::string toastText() {
  return vantrel::AppToast::current() ? vantrel::AppToast::current()->text() : std::string();
}

// Whether a mapped label under root reads `text`.
inline bool showsLabel(Gtk::Widget* root, const std::string& text) {
  return findWidget<Gtk::Label>(root, [&](Gtk::Label& l) { return l.get_mapped() && l.get_text() == text; });
}

}  // namespace testsupport
