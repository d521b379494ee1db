#pragma once
// The full-screen page of one web app: its page in the web surface (the unreachable card when it
// cannot be shown), the progress line while it loads, and the floating controls over it with
// every action of the page. The web app's block rules are read when it opens; its two switches
// start on at every opening.
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include "application/core/shell/app_page.h"
#include "application/models/web_apps/web_app_block_rule.h"
#include "application/models/web_apps/web_app_records.h"
#include "platform/async/guarded.h"

namespace vantrel {

class WebAppFlyingControls;
class WebAppWebSurface;

class WebAppViewerScreen : public Gtk::Overlay {
 public:
  static constexpr std::string_view kPageType = "WebAppViewerScreen";
  // The page's argument is the web app's entry as JSON.
  explicit WebAppViewerScreen(const AppPage& page);
  ~WebAppViewerScreen() override;

  const WebAppEntry& entry() const { return entry_; }
  bool loading() const { return loading_; }
  bool popupBlocking() const { return popupBlocking_; }
  bool adBlocking() const { return adBlocking_; }
  bool showingCard() const;
  const std::vector<WebAppBlockRule>& blockRules() const { return rules_; }
  const std::string& currentAddress() const { return current_; }
  WebAppFlyingControls& controls() { return *controls_; }
  WebAppWebSurface& surface() { return *surface_; }
  Gtk::Button& tryAgainButton() { return tryAgain_; }

  void exit();  // closes the page after the next frame; a second request does nothing
  void handleSystemBack() { exit(); }
  void goHome();
  void togglePopupBlocking();
  void toggleAdBlocking();
  void showBlockedItems();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void pushInputs();
  void setLoading(bool on);
  void attachBack();
  bool onKey(GdkEventKey* event);
  bool onButton(GdkEventButton* event);

  WebAppEntry entry_;
  bool canGoBack_ = false;
  bool loading_ = true;
  bool exiting_ = false;
  bool popupBlocking_ = true;
  bool adBlocking_ = true;
  std::vector<WebAppBlockRule> rules_;
  std::string current_;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Stack body_;
  WebAppWebSurface* surface_ = nullptr;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 14};
  Gtk::Button tryAgain_;
  Gtk::DrawingArea progress_;
  guint progressTick_ = 0;
  WebAppFlyingControls* controls_ = nullptr;
  sigc::connection hierarchy_, keys_, buttons_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
