/*
 * Builds both pages of the chat's top bar once, at construction, then changes only their texts,
 * pictures and visibility. State goes one way: `refresh` gathers conversation, typing, user,
 * reading and car settings into one `ChatHeaderInputs`, `chatHeaderFor` turns that into a model,
 * and the model sets the widgets. Taps go the other way, through the callbacks in `on_`, and
 * change nothing shown here by themselves. The page has to call `refresh` when that state changes,
 * since nothing here subscribes to the container. `showSelection` swaps the pages independently of
 * `refresh`.
 */
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen_header.h"

#include <algorithm>
#include <utility>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/screen/chat_selection.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/shell/app_navigation.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/screens/e2e/e2e_identity_change_notice.h"
#include "application/widgets/home/avatar_view.h"

namespace vantrel {

namespace {

void addClass(Gtk::Widget& w, const char* cls) { w.get_style_context()->add_class(cls); }

void iconButton(Gtk::Button& b, const char* icon, const std::string& tooltip) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_tooltip_text(tooltip);
}

// Any callback in the actions may be left unset; calling an empty `std::function` would throw
// `std::bad_function_call`.
void run(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

// Keeps a reference to the container, which must outlive the header. The flags and `on_` are set
// before the build methods run, because `buildHeader` already reads `embedded_`, `hasOnClose_` and
// `hungarian_`. The titles stay empty until the first `refresh`.
ChatScreenHeader::ChatScreenHeader(platform::state::ProviderContainer& container, std::string conversationId,
                                   bool embedded, bool hasOnClose, bool hungarian, ChatScreenHeaderActions actions)
    : container_(container),
      conversationId_(std::move(conversationId)),
      embedded_(embedded),
      hasOnClose_(hasOnClose),
      hungarian_(hungarian),
      on_(std::move(actions)) {
  buildHeader();
  buildSelectionBar();
  add(header_, "header");
  add(selectionBar_, "selection");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // The stack asks for the size of the page it shows, not of the larger of the two.
  set_homogeneous(false);
}

void ChatScreenHeader::buildHeader() {
  const bool hu = hungarian_;
  addClass(header_, "app-bar");
  back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  back_.set_relief(Gtk::RELIEF_NONE);
  // The back arrow and the title's spacing depend only on where the chat stands.
  ChatHeaderInputs where;
  where.embedded = embedded_;
  where.hasOnClose = hasOnClose_;
  const ChatHeaderModel placed = chatHeaderFor(where);
  // Worked out here once and never by `refresh`, so the arrow's kind is fixed for the header's
  // lifetime. The click handler reads the member because `placed` is gone by then.
  backKind_ = placed.back;
  back_.signal_clicked().connect([this] {
    if (backKind_ == ChatHeaderBack::closePanel) run(on_.closePanel);
    else if (backKind_ == ChatHeaderBack::leaveChat) run(on_.leaveChat);
  });
  // Keeps a `show_all` on the page from bringing back an arrow that the next line hides. The lock
  // badge, the car subtitle and the ruled buttons are marked for the same reason.
  back_.set_no_show_all(true);
  back_.set_visible(backKind_ != ChatHeaderBack::none);
  header_.pack_start(back_, Gtk::PACK_SHRINK);
  titleTap_.set_margin_start(placed.titleSpacing);
  title_.set_xalign(0);
  // Lets the label shrink below its full text, so a long name is cut at its end instead of pushing
  // the actions out of the bar.
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(title_, "app-bar-title");
  subtitle_.set_xalign(0);
  addClass(subtitle_, "chat-subtitle");
  // A managed widget: the box it is packed into owns it and the member pointer only borrows it, as
  // with the peek badge and the avatar.
  lockBadge_ = Gtk::make_managed<E2eLockInlineBadge>(E2eLockInlineBadge::tooltip(hu));
  lockBadge_->set_no_show_all(true);
  titleRow_.pack_start(title_, Gtk::PACK_SHRINK);
  titleRow_.pack_start(*lockBadge_, Gtk::PACK_SHRINK);
  // Only in a chat with a bot member (the page's assistant banner opens it), while the assistant looks.
  peekBadge_ = Gtk::make_managed<OrlaineLocationPeekBadge>(container_);
  peekBadge_->setAllowed(false);
  peekBadge_->set_margin_start(6);
  titleRow_.pack_start(*peekBadge_, Gtk::PACK_SHRINK);
  titles_.pack_start(titleRow_, Gtk::PACK_SHRINK);
  titles_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  addClass(carSubtitle_, "chat-subtitle");
  carSubtitle_.set_no_show_all(true);
  titles_.pack_start(carSubtitle_, Gtk::PACK_SHRINK);
  titles_.set_valign(Gtk::ALIGN_CENTER);
  // The whole block takes the tap: the contact's page for a direct chat, the group's for a group.
  avatar_ = Gtk::make_managed<AvatarView>(18);
  avatar_->set_valign(Gtk::ALIGN_CENTER);
  titleBlock_.pack_start(*avatar_, Gtk::PACK_SHRINK);
  titleBlock_.pack_start(titles_, Gtk::PACK_EXPAND_WIDGET);
  titleTap_.set_name("ChatHeaderTitle");
  titleTap_.set_relief(Gtk::RELIEF_NONE);
  // A click leaves the keyboard focus where it was, for instance in the message field.
  titleTap_.set_focus_on_click(false);
  addClass(titleTap_, "chat-header-title");
  titleTap_.add(titleBlock_);
  titleTap_.signal_clicked().connect([this] {
    // The release that ends a long press is not also a tap.
    if (std::exchange(titleLongPressed_, false)) return;
    run(on_.openDetails);
  });
  titleLongPress_ = Gtk::GestureLongPress::create(titleTap_);
  // In the capture phase the gesture sees the press before the button's own click handling does.
  titleLongPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  titleLongPress_->signal_pressed().connect([this](double, double) {
    // Read and cleared in one step by the click handler above: a long press sets it, the click
    // from its release clears it and stops there, and the next tap opens the details.
    titleLongPressed_ = true;
    run(on_.nudge);
  });
  header_.pack_start(titleTap_, Gtk::PACK_EXPAND_WIDGET);
  iconButton(linksButton_, "insert-link-symbolic", chatScreenText(ChatScreenText::sharedLinks, hu));
  linksButton_.signal_clicked().connect([this] { run(on_.openLinks); });
  iconButton(searchButton_, "system-search-symbolic", chatHeaderTooltip(ChatHeaderAction::search, hu));
  searchButton_.signal_clicked().connect([this] { run(on_.openSearch); });
  stopReading_.set_image_from_icon_name("media-playback-stop-symbolic", Gtk::ICON_SIZE_BUTTON);
  stopReading_.signal_clicked().connect([this] { run(on_.stopReading); });
  // A glyph widget instead of a named icon, because `refresh` switches its look through
  // `setActive`; the car button works the same way.
  readAloud_.add(readAloudGlyph_);
  readAloud_.signal_clicked().connect([this] { run(on_.toggleReadAloud); });
  carReading_.add(carGlyph_);
  carReading_.signal_clicked().connect([this] { run(on_.toggleCarReading); });
  kittenPaw_.add(pawGlyph_);
  kittenPaw_.signal_clicked().connect([this] { run(on_.kittenPaw); });
  // The array's order is the order on screen from left to right. Each action paired with a button
  // supplies its tooltip.
  const std::pair<Gtk::Button*, ChatHeaderAction> buttons[] = {
      {&stopReading_, ChatHeaderAction::stopReading}, {&readAloud_, ChatHeaderAction::readAloudAuto},
      {&carReading_, ChatHeaderAction::carReading},   {&searchButton_, ChatHeaderAction::search},
      {&linksButton_, ChatHeaderAction::sharedMedia}, {&kittenPaw_, ChatHeaderAction::kittenZones}};
  for (auto [button, action] : buttons) {
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_size_request(40, 40);
    // The links button stands for `sharedMedia` but keeps the shared-links tooltip it was given
    // above; the media grid button carries the `sharedMedia` one.
    if (action != ChatHeaderAction::sharedMedia) button->set_tooltip_text(chatHeaderTooltip(action, hu));
    button->set_no_show_all(true);
    // A button marked no-show-all is skipped by `show_all` together with its children, so its icon
    // or glyph has to be shown here, or the button would appear empty.
    button->show_all_children();
    actionsBox_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  // The shared-media grid is reachable in every chat, beside the header's ruled actions.
  iconButton(mediaGridButton_, "image-x-generic-symbolic", chatHeaderTooltip(ChatHeaderAction::sharedMedia, hu));
  mediaGridButton_.set_focus_on_click(false);
  mediaGridButton_.set_size_request(40, 40);
  mediaGridButton_.signal_clicked().connect([this] { run(on_.openMediaGrid); });
  // Packed outside the loop and without the no-show-all mark, so it appears with the page and
  // `refresh` never hides it.
  actionsBox_.pack_start(mediaGridButton_, Gtk::PACK_SHRINK);
  actionsBox_.set_margin_end(6);
  header_.pack_end(actionsBox_, Gtk::PACK_SHRINK);
}

void ChatScreenHeader::buildSelectionBar() {
  const bool hu = hungarian_;
  addClass(selectionBar_, "app-bar");
  addClass(selectionBar_, "chat-selection-bar");
  iconButton(selectionCancel_, "window-close-symbolic", chatScreenText(ChatScreenText::selectionCancel, hu));
  selectionCancel_.signal_clicked().connect([this] { run(on_.cancelSelection); });
  selectionTitle_.set_xalign(0);
  addClass(selectionTitle_, "app-bar-title");
  iconButton(selectionForward_, "mail-forward-symbolic", chatScreenText(ChatScreenText::selectionForward, hu));
  selectionForward_.signal_clicked().connect([this] { run(on_.forwardSelected); });
  iconButton(selectionDelete_, "user-trash-symbolic", chatScreenText(ChatScreenText::selectionDelete, hu));
  selectionDelete_.signal_clicked().connect([this] { run(on_.deleteSelected); });
  selectionBar_.pack_start(selectionCancel_, Gtk::PACK_SHRINK);
  selectionBar_.pack_start(selectionTitle_, Gtk::PACK_EXPAND_WIDGET);
  // `pack_end` fills from the right edge inwards: delete, packed first, stands outermost and
  // forward to its left.
  selectionBar_.pack_end(selectionDelete_, Gtk::PACK_SHRINK);
  selectionBar_.pack_end(selectionForward_, Gtk::PACK_SHRINK);
}

// Whether a count is present decides, not its value: 0 still shows the selection bar, and only
// `nullopt` returns to the header. GTK switches only to a child that is itself visible, so both
// pages must have been shown before.
void ChatScreenHeader::showSelection(std::optional<std::size_t> selected) {
  set_visible_child(selected ? "selection" : "header");
  // Qualified because the class's own `selectionTitle()` hides the free function of that name.
  if (selected) selectionTitle_.set_text(vantrel::selectionTitle(*selected, hungarian_));
}

void ChatScreenHeader::refresh(bool petTrackingAvailable) {
  auto& c = container_;
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  const auto me = c.read(signedInUserIdProvider);
  auto typers = c.read(typingForConversationProvider(conversationId_));
  // Works on a copy, so the provider's set is untouched. If the signed-in user is the only one
  // typing, the set ends up empty and `anyoneTyping` is false.
  typers.erase(me);
  ChatHeaderInputs in;
  // Points into the local `conversation`, so `in` must not be kept beyond this call.
  in.conversation = conversation ? &*conversation : nullptr;
  in.me = me;
  std::vector<AppUser> users;
  const auto& all = c.read(usersProvider);
  // Until the users have loaded the list stays empty and every lookup below yields null.
  if (all.hasValue()) users.assign(all.value().begin(), all.value().end());
  // The lambda owns its copy of the users and returns pointers into it. They hold only while
  // `in.userById` lives, which covers `partner` and `driver` below.
  in.userById = [users](const std::string& id) -> const AppUser* {
    for (const auto& u : users)
      if (u.id == id) return &u;
    return nullptr;
  };
  in.anyoneTyping = !typers.empty();
  in.embedded = embedded_;
  in.hasOnClose = hasOnClose_;
  in.hungarian = hungarian_;
  in.locale = hungarian_ ? "hu" : "en";
  const ReadAloudState& reading = c.read(readAloudServiceProvider);
  // The queue counts too: not speaking at this moment with 2 items waiting still gives true.
  in.readAloudSpeakingOrQueued = reading.isSpeaking || reading.queueLength > 0;
  const ReadAloudPrefs& aloud = c.read(readAloudSettingsProvider);
  const CarReadingPrefs& car = c.read(carReadingPrefsProvider);
  const CarAltitudeUnit altitudeUnit = car.altitudeUnit;
  in.carMode = c.read(carReadingModeProvider);
  in.carIconShown = car.showChatIcon;
  in.carTtsEnabled = car.tts;
  in.readAloudEnabled = aloud.enabled;
  in.readAloudIconShown = aloud.showChatIcon;
  in.readAloudAuto = aloud.autoEnabled;
  in.petTrackingAvailable = petTrackingAvailable;
  // The code after this branch dereferences `conversation`. The early return leaves the picture
  // and the action buttons as they were.
  if (!conversation) {
    title_.set_text("");
    subtitle_.hide();
    lockBadge_->hide();
    carSubtitle_.hide();
    return;
  }
  const auto model = chatHeaderFor(in);
  if (model.isGroup) {
    avatar_->showGroup(model.title, conversation->avatarUrl);
  } else {
    const auto partner = model.partnerId ? in.userById(*model.partnerId) : nullptr;
    // A partner not found among the users goes in as no user with the model's title. The `&&`
    // keeps `partner->id` from being read through null.
    avatar_->showUser(partner ? std::optional<AppUser>(*partner) : std::nullopt, model.title,
                      partner && c.read(showPresenceToUserProvider(partner->id)));
  }
  title_.set_text(model.title);
  lockBadge_->set_visible(model.endToEnd && e2eLockBadgeAllowed(c, conversationId_));
  shownActions_ = model.actions;
  auto shows = [&](ChatHeaderAction a) { return std::find(model.actions.begin(), model.actions.end(), a) != model.actions.end(); };
  stopReading_.set_visible(shows(ChatHeaderAction::stopReading));
  readAloud_.set_visible(shows(ChatHeaderAction::readAloudAuto));
  carReading_.set_visible(shows(ChatHeaderAction::carReading));
  searchButton_.set_visible(true);
  linksButton_.set_visible(shows(ChatHeaderAction::sharedMedia));
  kittenPaw_.set_visible(shows(ChatHeaderAction::kittenZones));
  readAloudGlyph_.setActive(model.readAloudIconActive);
  carGlyph_.setActive(in.carMode);
  // A driving partner's known altitude or speed takes turns with the presence line.
  const AppUser* driver = model.showCarPresence && model.partnerId ? in.userById(*model.partnerId) : nullptr;
  // Needs a known driver and a presence line that is not the typing text. When the model's
  // subtitle turns into typing, `driving` becomes false, so the plain label returns and the car
  // line hides; exactly one of them shows while there is a subtitle.
  const bool driving = driver && model.subtitle && !model.subtitleIsTyping;
  subtitle_.set_visible(model.subtitle.has_value() && !driving);
  if (model.subtitle) subtitle_.set_text(*model.subtitle);
  // `driving` implies that both `model.subtitle` and `driver` are set, so the dereferences depend
  // on this check.
  if (driving)
    carSubtitle_.setInputs({*model.subtitle, driver->altitudeMeters, driver->speedKmh}, altitudeUnit, hungarian_);
  carSubtitle_.set_visible(driving);
}

}  // namespace vantrel
