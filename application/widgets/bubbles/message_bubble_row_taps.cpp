// MessageBubbleRow's presses: what a tap on each part runs, the action menu, the code bubble's
// copy and download.
#include <gtkmm/clipboard.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>

#include "application/core/chat/bubbles/shell_code.h"
#include "application/core/chat/links/open_text_link.h"
#include "application/services/clipboard/ubuntu_touch_clipboard.h"
#include "application/widgets/bubbles/bubble_album_card.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/bubbles/message_bubble_row_parts.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

using bubble_row::emojiOnlyFrameless;
using bubble_row::isMediaOrFileMessage;
using bubble_row::motionNowUs;

// Turns a position on the waveform into a share of its length: with a box 200 wide starting at 40,
// x = 90 gives (90 - 40) / 200 = 0.25. The clamp holds a drag that runs past either end at 0 or 1,
// and an empty box returns before the division.
void MessageBubbleRow::seekWave(const BubbleHit& hit, double x) {
  if (!bound_ || !context_.cards || hit.rect.w <= 0) return;
  context_.cards->activate(input_, BubbleCardPart::wave, std::clamp((x - hit.rect.x) / hit.rect.w, 0.0, 1.0));
}

// The result tells whether a part took the press, not whether something ran: a hit whose callback
// is unset still returns true.
bool MessageBubbleRow::activateAt(double x, double y) {
  if (!bound_) return false;
  // Called for the plan it leaves in `layout_`, which the code below reads. A row without a real
  // allocation yet (width 1 or less) uses the width it was last planned at.
  layoutAt(get_allocated_width() > 1 ? get_allocated_width() : layoutWidth_);
  const BubbleHit* hit = hitAt(x, y);
  if (!hit) return false;
  const Message& m = *input_.message;
  const auto& cb = context_.callbacks;
  // Runs before the switch because a toggle drops the plan. The ripple copies the hit's shape, so
  // it can go on without that plan.
  if (hit->ink.w > 0 || hit->kind == BubbleHit::reaction) startRipple(*hit, x, y);
  switch (hit->kind) {
    case BubbleHit::link: openLink(hit->value); return true;
    case BubbleHit::reaction:
      if (cb.onReact) cb.onReact(m.id, hit->value);
      return true;
    case BubbleHit::toggle:
      // The plan depends on `expanded_`, so it is dropped, and the resize asks for the new height.
      // `hit` must not be read after the reset.
      expanded_ = !expanded_;
      layout_.reset();
      queue_resize();
      return true;
    case BubbleHit::copy: copyCode(hit->value); return true;
    case BubbleHit::download: downloadShellScript(hit->value); return true;
    case BubbleHit::reply:
      if (cb.onJumpToMessage) cb.onJumpToMessage(hit->value);
      return true;
    case BubbleHit::media:
    case BubbleHit::tile:
      // For a mosaic the hit's value is a member's id, and that member opens rather than the row's
      // message. Without a match an album goes to its hook if one is set, and everything else
      // opens the row's own message.
      for (const auto& member : input_.mosaicMessages)
        if (member->id == hit->value) {
          if (cb.onOpenMedia) cb.onOpenMedia(*member);
          return true;
        }
      if (const auto* album = bubbleAlbumCardHook(); album && album->open && m.type == "galleryAlbum") {
        album->open(m);
        return true;
      }
      if (cb.onOpenMedia) cb.onOpenMedia(m);
      return true;
    case BubbleHit::card:
      if (context_.cards) {
        // Here the hit's `index` carries the card part, and the ratio says how far across the box
        // the press fell: x = 170 in a box from 20 that is 300 wide gives 0.5. A box without width
        // gives 0 instead of dividing by zero.
        const double ratio = hit->rect.w > 0 ? std::clamp((x - hit->rect.x) / hit->rect.w, 0.0, 1.0) : 0;
        context_.cards->activate(input_, static_cast<BubbleCardPart>(hit->index), ratio);
      }
      return true;
    case BubbleHit::previewImage:
      if (cb.onOpenPreviewImage) {
        MediaInfo media;
        media.url = hit->value;
        media.mimeType = "image/jpeg";
        media.name = "zorvik.jpg";
        // A size is passed on only when positive, so an unknown one keeps the default of
        // `MediaInfo`.
        if (hit->mediaWidth > 0) media.width = hit->mediaWidth;
        if (hit->mediaHeight > 0) media.height = hit->mediaHeight;
        media.encryptedFile = false;
        cb.onOpenPreviewImage(media);
      } else {
        // No viewer: the card's link underneath opens instead.
        for (auto it = layout_->hits.rbegin(); it != layout_->hits.rend(); ++it)
          if (it->kind == BubbleHit::link && it->rect.contains(x, y)) {
            // The hits are walked from last to first, so of two overlapping links the later one in
            // the plan opens.
            openLink(it->value);
            break;
          }
      }
      return true;
    case BubbleHit::liveStop:
      if (cb.onStopLiveLocation) cb.onStopLiveLocation(m, hit->value);
      return true;
    case BubbleHit::bubble:
      // Comes before the media test below, so a press on the bubble of the user's own failed
      // picture retries it as well.
      if (input_.isMine && m.failed) {
        if (cb.onAction) cb.onAction(MessageAction::retry, m);
        return true;
      }
      if (isMediaOrFileMessage(m) || emojiOnlyFrameless(m)) return true;  // their own taps, below
      // `lastTapUs_` lives in the row because the outcome depends on the time since the tap
      // before.
      switch (bubbleTapOutcome({.replayAllowed = replayAllowed(), .readAloud = bool(cb.onReadAloudTap)}, motionNowUs(),
                               lastTapUs_)) {
        case BubbleTapOutcome::replay: replayEffect(); break;
        // Called without a check, so this outcome must come only when `readAloud` was passed as
        // true.
        case BubbleTapOutcome::readAloud: cb.onReadAloudTap(m); break;
        case BubbleTapOutcome::none: break;
      }
      return true;
  }
  return false;
}

void MessageBubbleRow::openLink(const std::string& url) {
  if (const auto& open = context_.callbacks.onOpenLink)
    open(url);
  else
    openTextLink(url);
}

// An empty `lastTouched_`, or one left from a message no longer shown, matches no member and falls
// through to the row's message.
MessagePtr MessageBubbleRow::swipeTarget() const {
  for (const auto& member : input_.mosaicMessages)
    if (member->id == lastTouched_) return member;
  return input_.message;  // a mosaic's row is its newest member's
}

std::vector<MessageMenuEntry> MessageBubbleRow::menuFor(const Message& target, bool targetGiven) const {
  MessageMenuContext ctx{.viewerId = input_.viewerId, .pinnedMessageId = context_.callbacks.pinnedMessageId,
                         .targetGiven = targetGiven, .hungarian = context_.style.hungarian};
  return messageMenuActions(target, ctx);
}

// A press ends in one of four ways: nothing for a system message, a direct edit, a menu that waits
// for its detail lines, or a menu at once.
void MessageBubbleRow::openMenuAt(double x, double y) {
  if (!bound_) return;
  const Message& m = *input_.message;
  if (m.type == "system") return;
  // A mosaic tile names its own member.
  MessagePtr target = input_.message;
  bool targetGiven = false;
  if (const BubbleHit* hit = hitAt(x, y); hit && hit->kind == BubbleHit::tile) {
    for (const auto& member : input_.mosaicMessages)
      if (member->id == hit->value) target = member, targetGiven = true;
  }
  // Tested before any menu is built, so an eligible message goes straight to editing even if it is
  // a picture.
  if (isQuickEditEligible(input_.isMine, input_.quickEditCandidate, *target, nowTimestamp())) {
    if (context_.callbacks.onAction) context_.callbacks.onAction(MessageAction::edit, *target);
    return;
  }
  const bool media = (target->type == "image" || target->type == "video") && target->media;
  if (media && context_.callbacks.mediaMenuLines && !input_.viewerId.empty()) {
    // The id is noted now, so that after the wait the row can tell whether it still shows the
    // pressed message.
    tasks_.spawn(openMenuWithDetails(x, y, target, targetGiven, input_.message->id));
    return;
  }
  showMenu(x, y, target, targetGiven, {});
}

// The lines' builder keeps to its own time limit, so the menu is late by at most that.
platform::Task<void> MessageBubbleRow::openMenuWithDetails(double x, double y, MessagePtr target, bool targetGiven,
                                                           std::string pressedOn) {
  // `target` is a parameter by value, so the coroutine keeps the message alive while the lines are
  // fetched, even if the row is rebound.
  auto lines = context_.callbacks.mediaMenuLines(*target);
  std::vector<MessageMenuDetailLine> details;
  try {
    // If this throws, `details` stays empty and the menu opens without detail lines.
    details = co_await std::move(lines);
  } catch (const std::exception&) {
  }
  // Rebound to another message meanwhile: that press is gone with its message.
  if (!bound_ || !input_.message || input_.message->id != pressedOn) co_return;
  showMenu(x, y, target, targetGiven, details);
}

void MessageBubbleRow::showMenu(double x, double y, const MessagePtr& target, bool targetGiven,
                                const std::vector<MessageMenuDetailLine>& details) {
  // The overlay outlives a recycled or destroyed row: its choices run only while the row lives.
  std::weak_ptr<void> alive = tasks_.lifetime();
  // The handlers hold `target` themselves, so a choice acts on the message that was pressed even
  // after the row is bound to another one.
  auto* overlay = showMessageActionMenu(
      *this, x, y, *target, menuFor(*target, targetGiven), input_.viewerId, context_.style.hungarian,
      [this, alive, target](const MessageMenuEntry& e) {
        if (!alive.expired()) choose(e, *target);
      },
      [this, alive, target](const std::string& emoji) {
        if (!alive.expired() && context_.callbacks.onReact) context_.callbacks.onReact(target->id, emoji);
      },
      details);
  // Drops the handler of an earlier overlay first, so its closing no longer reaches this row.
  menuClosed_.disconnect();
  openMenu_ = overlay;
  if (overlay)
    menuClosed_ = overlay->signalClosed().connect([this, overlay] {
      // Clears the pointer only if it still names this overlay, never a newer one.
      if (openMenu_ == overlay) openMenu_ = nullptr;
    });
}

// Copying is done here and needs no callback; other entries are handed to the screen, and one
// without an action does nothing.
void MessageBubbleRow::choose(const MessageMenuEntry& entry, const Message& target) {
  if (entry.choice == MenuChoice::copyText) {
    copyPlainTextToClipboard(target.text.value_or("")).detach();
    return;
  }
  if (entry.action && context_.callbacks.onAction) context_.callbacks.onAction(*entry.action, target);
}

// Copies the code without its outer blanks: for "  ls -l\n" the first kept character is at 2 and
// the last at 6, so 6 - 2 + 1 = 5 characters are taken. Code of blanks alone returns early,
// without a toast.
void MessageBubbleRow::copyCode(const std::string& code) {
  const auto a = code.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return;
  copyPlainTextToClipboard(code.substr(a, code.find_last_not_of(" \t\n\r") - a + 1)).detach();
  AppToast::info(this, "Copied");
}

void MessageBubbleRow::downloadShellScript(const std::string& code) {
  const std::string content = shellScriptContent(code);
  if (content.empty()) return;
  const bool hu = context_.style.hungarian;
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto dialog = Gtk::FileChooserNative::create(hu ? "Letöltés .sh" : "Download .sh", Gtk::FILE_CHOOSER_ACTION_SAVE);
  if (top) dialog->set_transient_for(*top);
  dialog->set_current_name(suggestedShellScriptFileName(code));
  dialog->set_do_overwrite_confirmation(true);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Shell script");
  filter->add_pattern("*.sh");
  dialog->add_filter(filter);
  if (dialog->run() != Gtk::RESPONSE_ACCEPT) return;
  const std::filesystem::path chosen = dialog->get_filename();
  const std::filesystem::path path = withShellExtension(chosen);
  try {
    // The dialog confirmed an overwrite only for the name it showed; a name that gained ".sh"
    // here is asked about again before an existing file is replaced.
    const bool confirmed = path == chosen;
    // A chosen "setup" becomes "setup.sh", so `confirmed` is false and an existing file comes back
    // as `exists`; a chosen "setup.sh" is unchanged and may be replaced at once.
    auto result = writeShellScript(path, content, confirmed);
    if (result == ShellSaveResult::exists) {
      Gtk::MessageDialog ask(hu ? "A fájl már létezik. Lecseréled?" : "The file already exists. Replace it?", false,
                             Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_OK_CANCEL, true);
      if (top) ask.set_transient_for(*top);
      ask.set_secondary_text(path.filename().string());
      // Cancelling leaves the existing file as it is and shows no toast.
      if (ask.run() != Gtk::RESPONSE_OK) return;
      // The result is not read, so a failure here reaches the error toast only as an exception.
      writeShellScript(path, content, true);
    }
    AppToast::success(this, hu ? "Shell script mentve" : "Shell script saved");
  } catch (const std::exception& e) {
    g_debug("MessageBubble: shell script save failed: %s", e.what());
    AppToast::error(this, hu ? "Nem sikerült menteni a shell scriptet" : "Could not save shell script");
  }
}

}  // namespace vantrel
