#pragma once
// Modal sheets that rise from the bottom edge: the floating card, its handle, the cancel row.
#include <any>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "platform/async/task.h"

namespace vantrel {

enum class AppBottomSheetStyle { frosted, actionCard, picker };

struct AppBottomSheetSurfaceOptions {
  AppBottomSheetStyle style = AppBottomSheetStyle::frosted;
  std::optional<int> maxHeight;
  bool showHandle = true;
  bool expand = false;
  int safeAreaBottom = 0;
};

class AppBottomSheetSurface : public Gtk::Box {
 public:
  AppBottomSheetSurface(Gtk::Widget& child, AppBottomSheetSurfaceOptions options = {});
  struct Metrics {
    int radius, marginSide, padSide;
    const char* barrierClass;
  };
  static Metrics metricsFor(AppBottomSheetStyle s);

 protected:
  // A maximum height caps the card; content that can shrink (a scrolled list) then fits in it.
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  std::optional<int> maxHeight_;
};

class AppBottomSheetCancelButton : public Gtk::Button {
 public:
  explicit AppBottomSheetCancelButton(const std::string& label, std::function<void()> callback = {},
                                      bool enabled = true);
};

struct AppBottomSheetOptions {
  AppBottomSheetStyle style = AppBottomSheetStyle::frosted;
  // Opens on the process's root overlay instead of the nearest one above the context.
  bool useRootNavigator = false;
  // Keeps the sheet clear of the window's top safe-area inset. Accepted for the callers that
  // pass it; a GTK window here has no such inset, so it changes nothing yet.
  bool useSafeArea = false;
};

// Whether a drag that ends `dragDown` px below where it started (negative: upwards) closes a
// sheet of `sheetHeight` px: a quarter of its height, and at least 48 px.
bool appBottomSheetDragDismisses(double dragDown, double sheetHeight);

// The builder returns the content (by convention an AppBottomSheetSurface of the same style).
// The barrier, a drag down, the default cancel row and closeAppBottomSheet() with no value end
// the task with no value.
platform::Task<std::any> showAppBottomSheet(Gtk::Widget* context, const std::function<Gtk::Widget*()>& builder,
                                            AppBottomSheetOptions options);
platform::Task<std::any> showAppBottomSheet(Gtk::Widget* context, const std::function<Gtk::Widget*()>& builder,
                                            AppBottomSheetStyle style = AppBottomSheetStyle::frosted);
void closeAppBottomSheet(std::any value = {});

}  // namespace vantrel
