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

// The builder returns the content (by convention an AppBottomSheetSurface of the same style).
platform::Task<std::any> showAppBottomSheet(Gtk::Widget* context, const std::function<Gtk::Widget*()>& builder,
                                            AppBottomSheetStyle style = AppBottomSheetStyle::frosted);
void closeAppBottomSheet(std::any value = {});

}  // namespace vantrel
