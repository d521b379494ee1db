#include "application/screens/chat/chat_screen.h"

#include <gtkmm/window.h>

#include <cmath>
#include <utility>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/shell/app_navigation.h"

namespace vantrel {

namespace {
std::function<VoiceRecordSheetOptions()>& voiceOptionsForTesting() {
  static std::function<VoiceRecordSheetOptions()> make;
  return make;
}
}  // namespace

void ChatScreen::setVoiceSheetOptionsForTesting(std::function<VoiceRecordSheetOptions()> make) {
  voiceOptionsForTesting() = std::move(make);
}

void ChatScreen::openVoiceSheet() {
  // No voice messages to a bot.
  if (composer_ && composer_->controller().isBotDirectChat()) return;
  std::optional<std::string> replyTo;
  if (controller_->replyTo()) replyTo = controller_->replyTo()->id;
  if (!voiceSheet_) {
    VoiceRecordSheetOptions options;
    if (voiceOptionsForTesting()) options = voiceOptionsForTesting()();
    voiceSheet_ = std::make_unique<VoiceRecordSheet>(scope_.container(), voicePull_, conversationId_, replyTo,
                                                     std::move(options));
    pack_start(*voiceSheet_, Gtk::PACK_SHRINK);
    // Above the quick replies and the composer.
    reorder_child(*voiceSheet_, static_cast<int>(get_children().size()) - 3);
    voiceSheet_->show_all();
  } else {
    voiceSheet_->setReplyTo(replyTo);
  }
  voicePull_.snapOpen();
}

// The composer, with the car's quick replies above it.
void ChatScreen::buildComposer() {
  composer_ = Gtk::make_managed<ComposerView>(
      scope_.container(), composerInputs(),
      ComposerViewActions{
          .cancelReply = [this] { controller_->setReplyTo(std::nullopt); },
          .cancelEdit = [this] { controller_->setEditing(std::nullopt); },
          .sent =
              [this] {
                controller_->setReplyTo(std::nullopt);
                controller_->setEditing(std::nullopt);
                controller_->scheduleScrollToBottom(true, true, 2);
              },
          .voice = [this] { openVoiceSheet(); },
      });
  carReplies_ = std::make_unique<CarQuickRepliesBar>(hungarian_, [this](std::string text) { return sendQuickReply(std::move(text)); });
  pack_start(*carReplies_, Gtk::PACK_SHRINK);
  updateCarElements();
  pack_start(*composer_, Gtk::PACK_SHRINK);
}

// The desktop's back (Escape): an open composer panel closes first; a shown keyboard is the
// keyboard host's to close; then an edit or a reply is cancelled; otherwise the page goes.
bool ChatScreen::on_key_press_event(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Escape || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
    return Gtk::Box::on_key_press_event(event);
  // Selection ends before anything else closes, and before the chat is left.
  if (controller_ && controller_->selection().active()) {
    controller_->exitSelection();
    return true;
  }
  if (composer_ && composer_->handleSystemBack()) return true;
  if (measureComposerKeyboardHeight(scope_.container().read(keyboardViewInsetProvider), std::nullopt) > 0)
    return Gtk::Box::on_key_press_event(event);
  if (composer_ && controller_ && controller_->editing()) {
    composer_->controller().cancelEdit();  // also empties the field of the edited text
    return true;
  }
  if (controller_ && controller_->replyTo()) {
    controller_->setReplyTo(std::nullopt);
    return true;
  }
  if (closing_) return Gtk::Box::on_key_press_event(event);
  if (onClose_) {
    closePanel();
    return true;
  }
  // A panel without a close leaves the key to the home around it.
  if (embedded_) return Gtk::Box::on_key_press_event(event);
  leaveChat();
  return true;
}

void ChatScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  windowKeys_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
    windowKeys_ = window->signal_key_press_event().connect(sigc::mem_fun(*this, &ChatScreen::onWindowKey), true);
}

// After the window's own handling, so a text field or any other widget that takes the key keeps
// it: "?" then opens the shortcut sheet, also when nothing holds the focus.
bool ChatScreen::onWindowKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_question || closing_ || !get_mapped()) return false;
  if ((event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK) != 0) return false;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (focus && (GTK_IS_ENTRY(focus->gobj()) || GTK_IS_TEXT_VIEW(focus->gobj()))) return false;
  pushAppPage(appNavigator(), AppPage{"KeyboardShortcutsScreen", ""}).detach();
  return true;
}

ComposerInputs ChatScreen::composerInputs() const {
  ComposerInputs in;
  in.conversationId = conversationId_;
  in.conversation = scope_.container().read(conversationByIdProvider(conversationId_));
  if (controller_) {
    in.replyTarget = controller_->replyTo();
    in.editTarget = controller_->editing();
  }
  return in;
}

void ChatScreen::updateQuickOffer() {
  if (closing_ || !offerCard_) return;
  const auto& offer = scope_.container().read(mediaQuickOfferProvider);
  if (offer) offerCard_->setOffer(*offer);
  offerCard_->set_visible(offer.has_value());
  onChrome(controller_->scrollChrome());
}

// 4 from the right, 4 from the bottom (56 over the deploy card), moved by the card's drag.
bool ChatScreen::placeQuickOffer(Gtk::Widget* child, Gdk::Rectangle& at) {
  if (!offerCard_ || child != offerCard_.get()) return false;
  int minW = 0, natW = 0, minH = 0, natH = 0;
  child->get_preferred_width(minW, natW);
  child->get_preferred_height(minH, natH);
  offerBottom_ = scope_.container().read(deployWarningProvider).active ? 56 : 4;
  const int w = area_.get_allocated_width(), h = area_.get_allocated_height();
  at.set_x(w - 4 - natW + static_cast<int>(std::lround(offerCard_->offset())));
  at.set_y(h - offerBottom_ - natH);
  at.set_width(natW);
  at.set_height(natH);
  return true;
}

// Send dismisses the offer and the file goes out as an image message through the composer.
void ChatScreen::sendQuickOffer() {
  const auto offer = offerCard_->offer();
  if (!offer || !composer_) return;
  tasks_.spawn(platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).dismiss(*offer));
  composer_->sendMediaFile(offer->path, "image", offer->displayName);
}

// The picture opens in the media preview; sending from there dismisses the offer.
void ChatScreen::editQuickOffer() {
  const auto offer = offerCard_->offer();
  if (!offer || !composer_) return;
  auto& notifier = platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider);
  if (!offer->hasLocalFile()) {
    notifier.hideMissingFile(*offer);
    return;
  }
  tasks_.spawn([this, offer = *offer]() -> platform::Task<void> {
    auto open = composer_->openMediaPreview(offer.displayName, false, offer.path, std::nullopt, false, true);
    const bool sent = co_await platform::guarded(life_, std::move(open));
    if (sent) co_await platform::state::notifierOf(scope_.container(), mediaQuickOfferProvider).dismiss(offer);
  });
}

void ChatScreen::dropFiles(const std::string& uriList) {
  if (composer_) composer_->handleUriListDrop(uriList);
}

void ChatScreen::updateCarElements() {
  if (closing_ || !carReplies_) return;
  auto& c = scope_.container();
  const CarReadingPrefs& car = c.read(carReadingPrefsProvider);
  carReplies_->setReplies(car.quickReplies, car.quickReplySize);
  carReplies_->setWanted(c.read(carReadingModeProvider) && voicePull_.phase() == VoiceSheetPhase::closed);
}

platform::Task<void> ChatScreen::sendQuickReply(std::string text) {
  // Only a composer on screen sends.
  if (closing_ || !composer_ || !composer_->get_mapped()) co_return;
  co_await composer_->sendPresetText(std::move(text));
}

}  // namespace vantrel
