#include "application/screens/chat/chat_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/screen/chat_screen_rules.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/screens/chat/chat_screen_texts.h"

namespace vantrel {

namespace {

void addClass(Gtk::Widget& w, const char* cls) { w.get_style_context()->add_class(cls); }

}  // namespace

// The list under its chrome and the banners, in the body's "list" page beside the loader and
// the empty page; the quick offer's card and the seasonal decor over the whole body.
void ChatScreen::buildMessageArea() {
  const bool hu = hungarian_;
  banners_ = std::make_unique<ChatScreenBanners>(
      scope_.container(), conversationId_, hu,
      ChatScreenBannerActions{
          .openPinned = [this] { openPinnedSheet(); },
          .dismissPin = [this] { tasks_.spawn(actions_.dismissPin()); },
          .jumpToMessage = [this](const std::string& id) { tasks_.spawn(controller_->scrollToMessage(id)); },
          .expired = [this] { updateBannerStack(); },
      },
      bubbles_.images);
  // Message area: the list under its chrome.
  overlay_.add(list_->view());
  // Seen before the rows' own gestures and never claimed, so bubbles keep their taps; a
  // scroll or drag moves past the threshold and is no tap.
  listTap_ = Gtk::GestureDrag::create(list_->view());
  listTap_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  listTap_->set_button(GDK_BUTTON_PRIMARY);
  listTap_->signal_drag_begin().connect([this](double, double) { listTapMoved_ = false; });
  listTap_->signal_drag_update().connect([this](double dx, double dy) {
    int threshold = 8;
    if (auto settings = Gtk::Settings::get_default()) threshold = settings->property_gtk_dnd_drag_threshold().get_value();
    if (std::hypot(dx, dy) >= threshold) listTapMoved_ = true;
  });
  listTap_->signal_drag_end().connect([this](double dx, double dy) {
    double x = 0, y = 0;
    if (listTapMoved_ || !listTap_->get_start_point(x, y)) return;
    onListTap(x + dx, y + dy);
  });
  floatingDate_.set_halign(Gtk::ALIGN_CENTER);
  floatingDate_.set_valign(Gtk::ALIGN_START);
  floatingDate_.set_margin_top(4);
  addClass(floatingDate_, "chat-floating-date");
  floatingDate_.set_no_show_all(true);
  overlay_.add_overlay(floatingDate_);
  overlay_.set_overlay_pass_through(floatingDate_, true);
  overlay_.add_overlay(banners_->assistantBanner());
  overlay_.set_overlay_pass_through(banners_->assistantBanner(), true);
  jumpUnread_.set_halign(Gtk::ALIGN_CENTER);
  jumpUnread_.set_valign(Gtk::ALIGN_START);
  jumpUnread_.set_margin_top(10);
  jumpUnread_.set_image_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_BUTTON);
  jumpUnread_.set_always_show_image(true);
  addClass(jumpUnread_, "chat-jump-unread");
  jumpUnread_.set_no_show_all(true);
  jumpUnread_.signal_clicked().connect([this] {
    if (auto anchor = controller_->dividerAnchorId()) tasks_.spawn(controller_->scrollToMessage(*anchor));
  });
  overlay_.add_overlay(jumpUnread_);
  scrollDown_.set_image_from_icon_name("go-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  scrollDown_.set_tooltip_text(chatScreenText(ChatScreenText::scrollToLatest, hu));
  addClass(scrollDown_, "chat-scroll-down");
  scrollDown_.signal_clicked().connect([this] { controller_->scrollToBottom(true); });
  scrollDownWrap_.add(scrollDown_);
  addClass(scrollBadge_, "chat-scroll-badge");
  scrollBadge_.set_halign(Gtk::ALIGN_END);
  scrollBadge_.set_valign(Gtk::ALIGN_START);
  scrollBadge_.set_no_show_all(true);
  scrollDownWrap_.add_overlay(scrollBadge_);
  scrollDownWrap_.set_overlay_pass_through(scrollBadge_, true);
  scrollDownWrap_.set_halign(Gtk::ALIGN_END);
  scrollDownWrap_.set_valign(Gtk::ALIGN_END);
  scrollDownWrap_.set_margin_end(12);
  scrollDownWrap_.set_margin_bottom(12);
  scrollDownWrap_.set_no_show_all(true);
  scrollDown_.show();
  overlay_.add_overlay(scrollDownWrap_);
  overlay_.add_overlay(deployWarning_);
  for (auto* layer : {&confetti_, &hearts_}) {
    overlay_.add_overlay(*layer);
    overlay_.set_overlay_pass_through(*layer, true);
  }
  // The stack under the header, each placed by its own top (chatBannerStackFor).
  overlay_.add_overlay(banners_->dangerPanel());
  overlay_.add_overlay(banners_->pinnedBanner());
  overlay_.add_overlay(banners_->liveBanner());
  // Only the badge's box and its scrim take the pointer; elsewhere the list below does.
  uploadBadge_ = std::make_unique<ChatBackgroundUploadBadge>(scope_.container(), conversationId_);
  overlay_.add_overlay(*uploadBadge_);
  overlay_.set_overlay_pass_through(*uploadBadge_, true);
  // Shows itself in car mode while its setting is on; placed where it was dragged.
  altitudeBubble_ = std::make_unique<CarAltitudeBubble>(scope_.container());
  overlay_.add_overlay(*altitudeBubble_);
  overlay_.signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& at) {
        if (child != altitudeBubble_.get()) return false;
        at = altitudeBubble_->placeIn(overlay_.get_allocated_width(), overlay_.get_allocated_height())
                 .value_or(Gdk::Rectangle(0, 0, 0, 0));
        return true;
      },
      false);

  loader_.set_size_request(36, 36);
  loader_.set_halign(Gtk::ALIGN_CENTER);
  loader_.set_valign(Gtk::ALIGN_CENTER);
  loader_.start();
  auto* emptyTitle = Gtk::make_managed<Gtk::Label>(chatScreenText(ChatScreenText::noMessagesTitle, hu));
  addClass(*emptyTitle, "app-bar-title");
  auto* emptyBody = Gtk::make_managed<Gtk::Label>(chatScreenText(ChatScreenText::noMessagesBody, hu));
  emptyBody->set_line_wrap(true);
  emptyBody->set_justify(Gtk::JUSTIFY_CENTER);
  auto* emptyIcon = Gtk::make_managed<Gtk::Image>();
  emptyIcon->set_from_icon_name("mail-unread-symbolic", Gtk::ICON_SIZE_DIALOG);
  empty_.pack_start(*emptyIcon, Gtk::PACK_SHRINK);
  empty_.pack_start(*emptyTitle, Gtk::PACK_SHRINK);
  empty_.pack_start(*emptyBody, Gtk::PACK_SHRINK);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_margin_start(28);
  empty_.set_margin_end(28);
  body_.add(loader_, "loader");
  body_.add(empty_, "empty");
  body_.add(overlay_, "list");
  body_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  body_.set_vexpand(true);
  // Files dropped anywhere on the conversation go to the composer.
  body_.drag_dest_set({Gtk::TargetEntry("text/uri-list")}, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
  body_.signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, const Gtk::SelectionData& data, guint, guint) {
        dropFiles(data.get_data_as_string());
      });
  // The whole message area, whichever page it shows: the quick offer's card and the seasonal
  // decor over it (the decor lets every tap and drag through).
  area_.add(body_);
  offerCard_ = std::make_unique<MediaQuickOfferOverlay>(MediaQuickOfferActions{
      .dismiss =
          [this] {
            if (const auto offer = offerCard_->offer())
              tasks_.spawn(platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).dismiss(*offer));
          },
      .send = [this] { sendQuickOffer(); },
      .edit = [this] { editQuickOffer(); },
      .missingFile =
          [this] {
            if (const auto offer = offerCard_->offer())
              platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).hideMissingFile(*offer);
          },
  });
  offerCard_->set_no_show_all(true);
  offerCard_->signalOffsetChanged().connect([this] { offerCard_->queue_resize(); });
  area_.add_overlay(*offerCard_);
  area_.signal_get_child_position().connect(sigc::mem_fun(*this, &ChatScreen::placeQuickOffer), false);
  area_.add_overlay(backdrop_.seasonalDecor());
  area_.set_overlay_pass_through(backdrop_.seasonalDecor(), true);
  backdrop_.pack_start(area_, Gtk::PACK_EXPAND_WIDGET);
}

void ChatScreen::onControllerChanged() {
  if (closing_) return;
  // Rows whose highlight, divider or selection changed are bound again; nothing else. A mosaic's
  // member is shown by its mosaic's row.
  std::vector<std::string> rebind;
  const ChatImageMosaicPlan& mosaics = list_->mosaicPlan();
  const auto& hl = controller_->highlightedId();
  if (hl != shownHighlight_) {
    if (shownHighlight_) rebind.push_back(mosaics.visibleMessageId(*shownHighlight_));
    if (hl) rebind.push_back(mosaics.visibleMessageId(*hl));
    shownHighlight_ = hl;
  }
  const auto& anchor = controller_->dividerAnchorId();
  if (anchor != shownDivider_ || controller_->dividerVisible() != shownDividerVisible_) {
    if (shownDivider_) rebind.push_back(mosaics.visibleMessageId(*shownDivider_));
    if (anchor) rebind.push_back(mosaics.visibleMessageId(*anchor));
    shownDivider_ = anchor;
    shownDividerVisible_ = controller_->dividerVisible();
  }
  const auto& sel = controller_->selection();
  std::set<std::string> nowSelected(sel.ids().begin(), sel.ids().end());
  const bool modeChanged = nowSelected.empty() != shownSelection_.empty();
  if (modeChanged) {
    list_->refreshAll();
  } else {
    for (const auto& id : nowSelected)
      if (!shownSelection_.contains(id)) rebind.push_back(id);
    for (const auto& id : shownSelection_)
      if (!nowSelected.contains(id)) rebind.push_back(id);
  }
  shownSelection_ = std::move(nowSelected);
  if (!rebind.empty()) list_->refresh(rebind);
  header_.showSelection(sel.active() ? std::optional<std::size_t>(sel.size()) : std::nullopt);
  // The composer hears of a new reply or edit target only when it changed (it moves the focus).
  const std::string replyId = controller_->replyTo() ? controller_->replyTo()->id : std::string();
  const std::string editId = controller_->editing() ? controller_->editing()->id : std::string();
  if (replyId != composerReplyId_ || editId != composerEditId_) {
    composerReplyId_ = replyId;
    composerEditId_ = editId;
    composer_->setInputs(composerInputs());
  }
  onChrome(controller_->scrollChrome());
  updateBannerStack();
}

void ChatScreen::onChrome(const ScrollChromeState& chrome) {
  if (closing_) return;
  // The quick offer's card takes the corner while it shows.
  const bool offerShown = offerCard_ && offerCard_->get_visible();
  scrollDownWrap_.set_visible(chrome.showScrollDown && !offerShown);
  if (offerShown) offerCard_->queue_resize();
  // The deploy card takes the bottom strip: the button moves up over it.
  scrollDownWrap_.set_margin_bottom(scope_.container().read(deployWarningProvider).active ? 64 : 12);
  const auto badge = formatScrollDownBadgeCount(chrome.unreadBelow);
  scrollBadge_.set_visible(chrome.showScrollDown && badge.has_value());
  if (badge) scrollBadge_.set_text(*badge);
  const bool dateShown = chrome.floatingDateVisible && chrome.floatingDateLabel && !chrome.floatingDateLabel->empty();
  floatingDate_.set_visible(dateShown);
  if (chrome.floatingDateLabel) floatingDate_.set_text(*chrome.floatingDateLabel);
  const bool jump = controller_->showJumpToUnread();
  jumpUnread_.set_visible(jump);
  if (jump) jumpUnread_.set_label(vantrel::jumpToUnreadText(controller_->dividerUnreadCount(), hungarian_));
}

const Message* ChatScreen::findMessage(const std::string& id) const {
  const auto& messages = list_->state().messages;
  if (auto i = messages.indexOf(id)) return &messages[*i];
  return nullptr;
}

ChatRowModel ChatScreen::modelFor(const MessageList& messages, std::size_t i) const {
  auto& c = scope_.container();
  const Message& m = messages[i];
  ChatRowModel r;
  r.hungarian = hungarian_;
  const ChatImageMosaicPlan& mosaics = list_->mosaicPlan();
  if (!hiddenIds_) {
    const auto& hiddenList = c.read(hiddenMessagesProvider(conversationId_));
    hiddenIds_.emplace(hiddenList.begin(), hiddenList.end());
  }
  const std::unordered_set<std::string>& hidden = *hiddenIds_;
  // A message hidden on this device, or a picture its mosaic shows, takes no space.
  if (mosaics.isHiddenChild(m.id) || hidden.count(m.id)) {
    r.folded = true;
    return r;
  }
  const auto me = c.read(signedInUserIdProvider);
  // A mosaic's row stands for its members, which follow it (older) in the list: its older
  // neighbour is the one past its oldest member.
  const auto groupIt = mosaics.groups.find(m.id);
  const ChatImageMosaicGroup* group = groupIt == mosaics.groups.end() ? nullptr : &groupIt->second;
  const std::size_t last = group ? i + group->messages.size() - 1 : i;
  const Message& first = group ? *group->messages.front() : m;
  // Day chips and run ends look past hidden messages; whether a run starts (and a sender's name
  // shows) is decided by the older neighbour itself, hidden or not.
  const Message* older = visibleOlderMessage(messages, last, hidden);
  const Message* olderNeighbour = last + 1 < messages.size() ? &messages[last + 1] : nullptr;
  const Message* newer = visibleNewerMessage(messages, i, hidden);
  const bool dayStarts =
      chatMessageStartsDaySection(m.createdAt, older ? std::optional<Timestamp>(older->createdAt) : std::nullopt);
  if (dayStarts) r.dayChip = chatDateChipText(m.createdAt, hungarian_);
  const bool newerStartsDay = newer && chatMessageStartsDaySection(newer->createdAt, m.createdAt);
  BubbleRowInput& in = r.bubble;
  in.message = messages.pointer(i);
  in.isMine = !me.empty() && m.senderId == me;
  in.viewerId = me;
  in.conversationId = conversationId_;
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  in.isE2eConversation = conversation && conversation->e2eEnabled;
  in.carMode = c.read(carReadingModeProvider);
  // A day chip breaks a run of one sender's bubbles as a change of sender does.
  in.startsGroup = dayStarts || !sameBubbleGroup(first, olderNeighbour);
  in.endsGroup = !newer || newerStartsDay || !sameBubbleGroup(*newer, &m);
  const bool isGroupChat = conversation && conversation->type == "group";
  if (isGroupChat && !in.isMine && in.startsGroup) {
    if (auto u = c.read(userByIdProvider(m.senderId))) {
      in.showSenderName = true;
      in.senderName = u->displayName;
    }
  }
  if (m.replyTo) {
    if (auto j = messages.indexOf(m.replyTo->messageId)) in.replyMessage = messages.pointer(*j);
  }
  if (m.replyTo && m.replyTo->senderId) {
    if (*m.replyTo->senderId == me)
      in.replySenderName = hungarian_ ? "Te" : "You";
    else if (auto u = c.read(userByIdProvider(*m.replyTo->senderId)))
      in.replySenderName = u->displayName;
  }
  if (group) in.mosaicMessages = group->messages;
  // Seen once the other side wrote after it.
  in.hasLaterIncoming = in.isMine && newestIncoming_ && *newestIncoming_ < i;
  const std::optional<std::string> highlight = controller_ ? controller_->highlightedId() : std::nullopt;
  in.highlighted = highlight && mosaics.visibleMessageId(*highlight) == m.id;
  // The bubble being read aloud stands out while its setting is on.
  if (shownSpeaking_ && c.read(readAloudSettingsProvider).showSpeakingHighlight &&
      mosaics.visibleMessageId(*shownSpeaking_) == m.id)
    in.highlighted = true;
  const std::optional<std::string> anchor = controller_ ? controller_->dividerAnchorId() : std::nullopt;
  r.divider = anchor && mosaics.visibleMessageId(*anchor) == m.id;
  r.dividerVisible = controller_ && controller_->dividerVisible();
  r.selecting = controller_ && controller_->selection().active();
  r.selected = controller_ && controller_->selection().contains(m.id);
  BubbleMotionInput& motion = r.motion;
  motion.animationsEnabled = c.read(chatBubbleAnimationsEnabledProvider) && !in.carMode;
  motion.animateEnter = controller_ && controller_->shouldAnimateEnter(m);
  // The newest incoming arrival takes the typing indicator's place.
  if (motion.animateEnter && i == 0 && !in.isMine)
    motion.typingSlotHeight = chatIncomingOneLineSlotHeight(in.endsGroup, !in.startsGroup, bubbles_.style.fontSize);
  return r;
}

// With the keyboard up, a tap in the band just above it keeps the keyboard (and the panel state).
void ChatScreen::onListTap(double x, double y) {
  if (!composer_ || !composer_->hasOpenAccessoryPanel()) return;
  const bool keyboardOpen = measureComposerKeyboardHeight(scope_.container().read(keyboardViewInsetProvider), std::nullopt) > 0;
  const auto& view = list_->view();
  if (keepKeyboardOnTap(keyboardOpen, view.get_allocated_width(), view.get_allocated_height(), x, y)) return;
  composer_->dismissAccessoryPanelsOnChatTap();
}

// The bubble being read aloud is drawn highlighted, and scrolled to while its setting is on.
void ChatScreen::onSpeakingMessage(const std::optional<std::string>& id) {
  if (closing_) return;
  std::vector<std::string> rebind;
  const ChatImageMosaicPlan& mosaics = list_->mosaicPlan();
  if (shownSpeaking_) rebind.push_back(mosaics.visibleMessageId(*shownSpeaking_));
  if (id) rebind.push_back(mosaics.visibleMessageId(*id));
  const bool changedTo = id && id != shownSpeaking_;
  shownSpeaking_ = id;
  if (!rebind.empty()) list_->refresh(rebind);
  if (changedTo && scope_.container().read(readAloudSettingsProvider).showSpeakingHighlight)
    tasks_.spawn(controller_->ensureSpeakingMessageVisible(*id));
}

}  // namespace vantrel
