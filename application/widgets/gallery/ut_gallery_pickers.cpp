/*
 * Runs the pickers as coroutines around the app's navigator. A request travels as JSON in the page
 * argument, buildPicker() turns it back into a screen, and the screen's done callback pops the
 * page with a std::any that the waiting coroutine unpacks. File picking takes another route,
 * through one shared function that gives none until it is installed.
 */
#include "application/widgets/gallery/ut_gallery_pickers.h"

#include <any>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/layout_mode.h"
#include "application/widgets/gallery/ut_device_gallery_picker_screen.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

// Built on the first call, so installing the function does not depend on static initialisation
// order. It is empty until setUtFileExplorerPick() fills it.
UtFileExplorerPick& explorerPick() {
  static UtFileExplorerPick pick;
  return pick;
}

// The page's items travel as this result type.
struct PickedGalleryItems {
  std::vector<UtGalleryItem> items;
};

UtDeviceGalleryPickerScreen* buildPicker(const AppPage& page) {
  // An argument that gives no value here becomes a null JSON value, which is not an object, so
  // title and label fall back to empty strings.
  const auto j = platform::json::tryParse(page.arg).value_or(nullptr);
  const std::string title = j.is_object() ? j.value("title", "") : "";
  const std::string label = j.is_object() ? j.value("actionLabel", "") : "";
  auto* screen = Gtk::make_managed<UtDeviceGalleryPickerScreen>(title, label, nullptr);
  screen->setOnDone([screen](std::optional<std::vector<UtGalleryItem>> items) {
    auto& nav = appNavigator();
    // Pop only while this screen is on top, or a late answer would close some other page.
    if (!nav.top() || nav.top()->widget != screen) return;
    std::any result;
    // Without items the std::any stays empty, so the cast in pickUbuntuTouchGalleryItems() yields
    // null and the caller gets none.
    if (items) result = PickedGalleryItems{std::move(*items)};
    nav.pop(std::move(result));
  });
  return screen;
}

}  // namespace

platform::Task<std::optional<std::vector<UtGalleryItem>>> pickUbuntuTouchGalleryItems(std::string actionLabel,
                                                                                      std::string title) {
  const nlohmann::json arg{{"title", title}, {"actionLabel", actionLabel}};
  PushOptions options;
  options.fullscreenDialog = true;
  auto push = pushAppPage(appNavigator(), AppPage{std::string(UtDeviceGalleryPickerScreen::kPageType), arg.dump()},
                          options);
  std::any result = co_await std::move(push);
  if (auto* picked = std::any_cast<PickedGalleryItems>(&result)) co_return picked->items;
  co_return std::nullopt;
}

// Picks clip.mp4, a.jpg, b.jpg give a.jpg. Videos alone give none, the same answer as leaving the
// page.
platform::Task<std::optional<std::string>> pickUbuntuTouchImagePath(std::string actionLabel, std::string title) {
  auto pick = pickUbuntuTouchGalleryItems(std::move(actionLabel), std::move(title));
  const auto items = co_await std::move(pick);
  if (items)
    for (const auto& i : *items)
      if (!i.isVideo) co_return i.path;
  co_return std::nullopt;
}

platform::Task<std::optional<std::vector<std::string>>> pickUbuntuTouchFiles(std::set<std::string> allowedEndings,
                                                                             std::string title, bool allowMultiple) {
  // The second test matters because calling an empty std::function throws.
  if (!isUbuntuTouchSession() || !explorerPick()) co_return std::nullopt;
  auto pick = explorerPick()(allowMultiple, std::move(allowedEndings), std::move(title));
  co_return co_await std::move(pick);
}

const std::set<std::string>& utComposerBrowseEndings() {
  static const std::set<std::string> endings = {"jpg", "jpeg", "png", "webp", "gif", "heic",
                                                "mp4", "mov", "webm", "mkv"};
  return endings;
}

void setUtFileExplorerPick(UtFileExplorerPick pick) { explorerPick() = std::move(pick); }

void registerGalleryPickersFeature(FeatureRegistry& r) {
  r.registerPage<UtDeviceGalleryPickerScreen>([](const AppPage& page) { return buildPicker(page); });
}

}  // namespace vantrel
