#pragma once
// The chat page's top bar: the header (back, picture and titles, the actions `chatHeaderFor`
// rules, the shared-media button) and, while messages are selected, the selection bar in its
// place. It reads what it shows from the container; its taps go to the page's actions.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "application/core/chat/screen/chat_header.h"
#include "application/screens/chat/chat_header_glyphs.h"
#include "application/screens/e2e/e2e_lock_inline_badge.h"
#include "application/widgets/assistant/orlaine_location_peek_badge.h"
#include "application/widgets/car_mode/car_presence_subtitle.h"
#include "platform/state/state.h"

namespace vantrel {

class AvatarView;

struct ChatScreenHeaderActions {
  std::function<void()> openDetails;  // a tap on the picture and titles
  std::function<void()> nudge;        // a long press on them
  std::function<void()> openLinks, openSearch, openMediaGrid;
  std::function<void()> stopReading, toggleReadAloud, toggleCarReading, kittenPaw;
  std::function<void()> cancelSelection, forwardSelected, deleteSelected;
  std::function<void()> leaveChat;   // the back arrow of a pushed chat
  std::function<void()> closePanel;  // the back arrow of the desktop home's panel (its close)
};

class ChatScreenHeader : public Gtk::Stack {
 public:
  // `hasOnClose`: the desktop home's panel, whose back arrow closes it.
  ChatScreenHeader(platform::state::ProviderContainer& container, std::string conversationId, bool embedded,
                   bool hasOnClose, bool hungarian, ChatScreenHeaderActions actions);

  // Shows the conversation's header as the container has it now.
  void refresh(bool petTrackingAvailable);
  // The selection bar with this many selected, or (none) the header.
  void showSelection(std::optional<std::size_t> selected);

  std::string title() const { return title_.get_text(); }
  std::string subtitle() const { return carSubtitle_.get_visible() ? carSubtitle_.get_text() : subtitle_.get_text(); }
  const E2eLockInlineBadge& lockBadge() const { return *lockBadge_; }
  OrlaineLocationPeekBadge& peekBadge() { return *peekBadge_; }
  const OrlaineLocationPeekBadge& peekBadge() const { return *peekBadge_; }
  const CarPresenceSubtitle& carSubtitle() const { return carSubtitle_; }
  const std::vector<ChatHeaderAction>& actions() const { return shownActions_; }
  Gtk::Button& stopReadingButton() { return stopReading_; }
  Gtk::Button& readAloudButton() { return readAloud_; }
  Gtk::Button& carReadingButton() { return carReading_; }
  Gtk::Button& kittenPawButton() { return kittenPaw_; }
  Gtk::Button& mediaGridButton() { return mediaGridButton_; }
  Gtk::Button& titleButton() { return titleTap_; }
  // The back arrow: none in a panel without a close.
  bool backShown() const { return back_.get_visible(); }
  Gtk::Button& backButton() { return back_; }
  bool readAloudIconActive() const { return readAloudGlyph_.active(); }
  bool carIconFilled() const { return carGlyph_.active(); }
  bool selectionShown() const { return get_visible_child_name() == "selection"; }
  std::string selectionTitle() const { return selectionTitle_.get_text(); }
  Gtk::Button& selectionDeleteButton() { return selectionDelete_; }
  Gtk::Button& selectionForwardButton() { return selectionForward_; }

 private:
  void buildHeader();
  void buildSelectionBar();

  platform::state::ProviderContainer& container_;
  std::string conversationId_;
  bool embedded_ = false;
  bool hasOnClose_ = false;
  bool hungarian_ = false;
  ChatScreenHeaderActions on_;
  ChatHeaderBack backKind_ = ChatHeaderBack::none;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button back_;
  Gtk::Button titleTap_;
  Glib::RefPtr<Gtk::GestureLongPress> titleLongPress_;
  bool titleLongPressed_ = false;
  Gtk::Box titleBlock_{Gtk::ORIENTATION_HORIZONTAL, 10};
  AvatarView* avatar_ = nullptr;
  Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_, subtitle_;
  E2eLockInlineBadge* lockBadge_ = nullptr;
  OrlaineLocationPeekBadge* peekBadge_ = nullptr;
  CarPresenceSubtitle carSubtitle_;
  Gtk::Button searchButton_, linksButton_, mediaGridButton_;
  Gtk::Box actionsBox_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button stopReading_, readAloud_, carReading_, kittenPaw_;
  ChatHeaderGlyph readAloudGlyph_{ChatHeaderGlyph::Kind::readAloud};
  ChatHeaderGlyph carGlyph_{ChatHeaderGlyph::Kind::car};
  ChatHeaderGlyph pawGlyph_{ChatHeaderGlyph::Kind::paw};
  std::vector<ChatHeaderAction> shownActions_;

  Gtk::Box selectionBar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button selectionCancel_;
  Gtk::Label selectionTitle_;
  Gtk::Button selectionForward_, selectionDelete_;
};

}  // namespace vantrel
