#pragma once
// The home's cards of modules that live elsewhere, in the least form the home needs of them until
// their own screens exist: the update offer, the journal's ticket of the moment and the web-app
// tiles (the pet-tracking card is a pet widget). Each opens its module's page type (a placeholder
// page until the module registers it) and shows nothing when it has nothing to show.
#include <array>
#include <map>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "application/core/home/home_module_cards_rules.h"
#include "application/widgets/home/home_card_frame.h"
#include "application/web_apps/web_apps_home_section.h"  // the tiles card
#include "application/widgets/pets/kitten_tracking_card.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

// A tappable white card: an icon on a tinted square, a small label, a bold title, a muted line
// and a trailing control (a chevron unless replaced).
class HomeModuleCardButton : public Gtk::Button {
 public:
  HomeModuleCardButton(const char* iconName, std::uint32_t tint);
  void setTexts(const std::string& overline, const std::string& title, const std::string& line);
  std::string title() const { return title_.get_text(); }
  std::string line() const { return line_.get_text(); }
  // Replaces the chevron (managed).
  void setTrailing(Gtk::Widget& widget);
  // The column of the texts, for rows under them.
  Gtk::Box& texts() { return texts_; }
  // The icon square's fill (ARGB).
  void setTint(std::uint32_t tint);

 private:
  HomeCardFrame frame_;
  Gtk::Box inner_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label overline_, title_, line_;
  HomeCardFrame* square_ = nullptr;
  Gtk::Widget* trailing_ = nullptr;
};

// The update in three forms: on offer ("Skip" on the right; a tap downloads), downloading (the
// progress line and bar; a tap opens the update page) and ready (a tap hands over to the
// updater, or opens the page for a rollback archive).
class AppUpdateHomeCard : public HomeModuleCardButton {
 public:
  explicit AppUpdateHomeCard(platform::state::ProviderContainer& container);
  Gtk::Button& skipButton() { return skip_; }
  // The progress line as shown ("30% ·   1.50 MB /   5.00 MB · ETA 12s").
  std::string progressLine() const;
  double barFraction() const { return bar_.get_fraction(); }

 private:
  void update();
  void tapped();
  platform::state::WatchScope scope_;
  Gtk::Button skip_;
  Gtk::Box progress_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::FlowBox figures_;
  Gtk::Label percent_, eta_;
  class DownloadByteSizePair* bytes_ = nullptr;
  Gtk::ProgressBar bar_;
  Gtk::Image chevron_;
};

// The journal ticket leaving within 12 hours (or that left within 2); a tap opens its preview,
// and a departed ticket can be dismissed. Shown, it asks the journal for a fresh sync, and again
// on each return to the foreground.
class HomeUpcomingTicketCard : public HomeModuleCardButton {
 public:
  explicit HomeUpcomingTicketCard(platform::state::ProviderContainer& container);
  // The ticket's time as the journal writes it ("Mon, 5 Jan 2026 · 14:05").
  std::string dateLine() const { return date_.get_text(); }
  // Shown for a departed ticket only (the chevron otherwise).
  Gtk::Button& dismissButton() { return dismiss_; }
  bool chevronShown() const { return chevron_->get_visible(); }

 private:
  void update();
  void refreshJournal();
  platform::state::WatchScope scope_;
  Gtk::Label date_;
  Gtk::Button dismiss_;
  Gtk::Widget* chevron_ = nullptr;
  std::string localId_;
  platform::Lifetime lifetime_;
};

// The module cards that have something to show, in the layout's order; a card that stays keeps
// its widget.
class HomeModuleCards : public Gtk::Box {
 public:
  HomeModuleCards(platform::state::ProviderContainer& container, bool expanded);
  const std::vector<HomeModuleCard>& cards() const { return cards_; }

 private:
  void update();
  Gtk::Widget* make(HomeModuleCard card);
  platform::state::WatchScope scope_;
  bool expanded_;
  std::vector<HomeModuleCard> cards_;
  std::map<HomeModuleCard, Gtk::Widget*> widgets_;
};

// The module cards the home would show now (both the list's row keys and the column use it).
std::vector<HomeModuleCard> homeModuleCardsNow(platform::state::ProviderContainer& container, bool expanded);

}  // namespace vantrel
