#pragma once
// The sections around the home's conversation list: the status banner (airplane mode or the
// offline reconnect banner), the banners of connection requests, device issues and media-bank
// uploads, the home cards (activity figures, new group) and the compact footer. Each watches the
// state it needs and hides itself when it has nothing to show.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "application/core/home/home_cards_rules.h"
#include "application/widgets/home/home_card_frame.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class HomeContentFadeIn;

// A tappable rounded card: an icon, a semi-bold text and a chevron.
class HomeBannerButton : public Gtk::Button {
 public:
  HomeBannerButton(const char* iconName, HomeCardLook look, std::uint32_t inkColour);
  void setText(const std::string& text);
  std::string text() const { return text_.get_text(); }

 private:
  HomeCardFrame frame_;
  Gtk::Label text_;
};

// Airplane mode (compact only) or, when the offline banner is due, the offline reconnect banner:
// the inline card in the compact home, the full-width bar in the expanded one. Never both.
class HomeStatusBannerSlot : public Gtk::Box {
 public:
  HomeStatusBannerSlot(platform::state::ProviderContainer& container, bool compact);
  HomeStatusBanner showing() const { return showing_; }

 private:
  void update();
  platform::state::WatchScope scope_;
  bool compact_;
  HomeStatusBanner showing_ = HomeStatusBanner::none;
  Gtk::Widget* child_ = nullptr;
};

// "<name> wants to connect" / "<n> connection requests"; a tap opens the incoming sheet.
class ConnectionRequestsBanner : public HomeBannerButton {
 public:
  explicit ConnectionRequestsBanner(platform::state::ProviderContainer& container);

 private:
  void update();
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
};

// "Discovered N issues" while the server's issues switch is on and the log holds actionable
// entries; a tap opens the issue log.
class IssuesHomeBanner : public HomeBannerButton {
 public:
  explicit IssuesHomeBanner(platform::state::ProviderContainer& container);

 private:
  void update();
  platform::state::WatchScope scope_;
};

// The active media-bank uploads; a tap runs `onTap` (the shell switches to the Media Bank tab).
class MediaBankUploadBanner : public HomeBannerButton {
 public:
  MediaBankUploadBanner(platform::state::ProviderContainer& container, std::function<void()> onTap);

 private:
  void update();
  platform::state::WatchScope scope_;
};

// One activity figure: a pill tinted with its colour.
class ActivityChip : public HomeCardFrame {
 public:
  explicit ActivityChip(const ActivityFigure& figure);
  std::string label() const { return label_.get_text(); }

 private:
  Gtk::Label label_;
};

// The activity card: its frame always; the figures (faded in) once they came.
class HomeStatsBar : public HomeCardFrame {
 public:
  explicit HomeStatsBar(platform::state::ProviderContainer& container);
  std::vector<std::string> chipLabels() const;
  bool showingFigures() const { return fade_ != nullptr; }

 private:
  void update();
  platform::state::WatchScope scope_;
  HomeContentFadeIn* fade_ = nullptr;
  Gtk::FlowBox* chips_ = nullptr;
};

// "Start a group chat": opens the new-group screen.
class NewGroupAction : public Gtk::Button {
 public:
  NewGroupAction();

 private:
  HomeCardFrame frame_;
};

// The column of home cards of the compact home, in the order `mobileHomeCards` gives. A card
// that stays keeps its widget (its fade-in does not restart).
class MobileHomeCards : public Gtk::Box {
 public:
  explicit MobileHomeCards(platform::state::ProviderContainer& container);
  void setConversationsLoading(bool loading);
  const std::vector<HomeCard>& cards() const { return cards_; }

 private:
  void update();
  Gtk::Widget* make(HomeCard card);
  platform::state::WatchScope scope_;
  bool conversationsLoading_ = true;
  std::vector<HomeCard> cards_;
  std::map<HomeCard, Gtk::Widget*> widgets_;
};

// The compact footer: feedback, settings and board (with the one-screenshot button between
// them while capture protection is switched on), each in an equal share of the row.
class MobileHomeFooterActions : public Gtk::Box {
 public:
  explicit MobileHomeFooterActions(platform::state::ProviderContainer& container);
  ~MobileHomeFooterActions() override;

 private:
  void rebuild();
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  std::optional<bool> protectionOn_;
};

}  // namespace vantrel
