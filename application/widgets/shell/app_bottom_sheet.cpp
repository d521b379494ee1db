/*
 * Presents content as a modal sheet at the bottom edge and returns a task for its result.
 * showAppBottomSheet builds the content, attaches a drag gesture, picks an overlay host and hands
 * them to ModalLayer::open. The card is a separate widget that the builder is expected to return;
 * the style has to be given to both, since the card takes its margins from it and the opener its
 * barrier class. Closing goes through ModalLayer, whether by drag, default cancel button or
 * closeAppBottomSheet.
 */
#include "application/widgets/shell/app_bottom_sheet.h"

#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"

namespace vantrel {

AppBottomSheetSurface::Metrics AppBottomSheetSurface::metricsFor(AppBottomSheetStyle s) {
  switch (s) {
    case AppBottomSheetStyle::actionCard: return {22, 16, 14, "app-barrier sheet-light"};
    case AppBottomSheetStyle::picker: return {28, 12, 18, "app-barrier sheet"};
    default: return {28, 12, 18, "app-barrier sheet"};
  }
}

AppBottomSheetSurface::AppBottomSheetSurface(Gtk::Widget& child, AppBottomSheetSurfaceOptions o)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  const auto m = metricsFor(o.style);
  auto ctx = get_style_context();
  ctx->add_class("app-sheet-card");
  ctx->add_class(o.style == AppBottomSheetStyle::actionCard ? "action-card"
                 : o.style == AppBottomSheetStyle::picker   ? "picker"
                                                            : "frosted");
  set_margin_start(m.marginSide);
  set_margin_end(m.marginSide);
  set_margin_bottom(o.safeAreaBottom + 12);
  set_valign(o.expand ? Gtk::ALIGN_FILL : Gtk::ALIGN_END);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  inner->set_margin_start(m.padSide);
  inner->set_margin_end(m.padSide);
  inner->set_margin_bottom(m.padSide);
  inner->set_margin_top(12);
  if (o.showHandle) {
    auto* handle = Gtk::make_managed<Gtk::Box>();
    handle->get_style_context()->add_class("app-sheet-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_size_request(36, 4);
    if (auto acc = handle->get_accessible()) acc->set_name(AppLocalizations::of().commonDismiss());
    handle->set_margin_bottom(14);
    inner->pack_start(*handle, Gtk::PACK_SHRINK);
  }
  inner->pack_start(child, o.expand ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  maxHeight_ = o.maxHeight;
  // showAppBottomSheet aligns its content to the bottom edge, which overrides the fill set above,
  // so an expanding card gets its height from this request.
  if (o.maxHeight && o.expand) set_size_request(-1, *o.maxHeight);
}

void AppBottomSheetSurface::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
  // The cap must not push natural below minimum, which GTK does not allow: with a cap of 500, a
  // pair of 120 and 900 becomes 120 and 500, while 600 and 900 becomes 600 and 600.
  if (maxHeight_) natural = std::max(minimum, std::min(natural, *maxHeight_));
}

// GTK asks here instead when the height depends on the width, as with wrapped text, so the same
// cap is needed in both.
void AppBottomSheetSurface::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  if (maxHeight_) natural = std::max(minimum, std::min(natural, *maxHeight_));
}

AppBottomSheetCancelButton::AppBottomSheetCancelButton(const std::string& label, std::function<void()> callback,
                                                       bool enabled) {
  set_label(label);
  get_style_context()->add_class("app-sheet-cancel");
  set_hexpand(true);
  set_sensitive(enabled);
  signal_clicked().connect([callback] {
    // A callback replaces the closing, so the sheet stays open unless the callback closes it.
    if (callback)
      callback();
    else
      closeAppBottomSheet({});
  });
}

bool appBottomSheetDragDismisses(double dragDown, double sheetHeight) {
  // A quarter of a 160 px sheet is 40, so the floor of 48 applies; a 400 px sheet needs 100.
  return dragDown > 0 && dragDown >= std::max(48.0, sheetHeight * 0.25);
}

platform::Task<std::any> showAppBottomSheet(Gtk::Widget* context, const std::function<Gtk::Widget*()>& builder,
                                            AppBottomSheetOptions options) {
  auto* content = builder();
  content->set_valign(Gtk::ALIGN_END);
  // A drag downwards on the sheet closes it with no value; the gesture lives as long as the
  // content (its destroy notify frees it).
  auto* drag = new Glib::RefPtr<Gtk::GestureDrag>(Gtk::GestureDrag::create(*content));
  (*drag)->set_propagation_phase(Gtk::PHASE_CAPTURE);
  content->set_data("vantrel-sheet-drag", drag, [](void* p) { delete static_cast<Glib::RefPtr<Gtk::GestureDrag>*>(p); });
  (*drag)->signal_drag_end().connect([content](double, double dy) {
    if (!appBottomSheetDragDismisses(dy, content->get_allocated_height())) return;
    // If the sheet is closed already or another layer lies above it, the drag must not close that
    // other layer.
    if (auto* top = ModalLayer::top(); top && top->child() == content) top->close({});
  });
  AppOverlayHost* host = options.useRootNavigator ? AppOverlayHost::root() : AppOverlayHost::of(context);
  // Without a root overlay the nearest one above the context is used.
  if (!host) host = AppOverlayHost::of(context);
  return ModalLayer::open(host, content, AppBottomSheetSurface::metricsFor(options.style).barrierClass, true);
}

platform::Task<std::any> showAppBottomSheet(Gtk::Widget* context, const std::function<Gtk::Widget*()>& builder,
                                            AppBottomSheetStyle style) {
  return showAppBottomSheet(context, builder, AppBottomSheetOptions{.style = style});
}

// Not tied to a particular sheet: this is the same ModalLayer call that closeAppDialog makes.
void closeAppBottomSheet(std::any value) { ModalLayer::closeTop(std::move(value)); }

}  // namespace vantrel
