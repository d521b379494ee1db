/*
 * Chooses the line to show for a conversation and draws it either in a label or as a row of emoji
 * thumbnails, with one of the two visible at a time. Each update stores the conversation and tries
 * its sources in order; for an encrypted chat it may start a detached lookup that renders its
 * answer later. The key of the last message ties an answer to the message it was asked for, so a
 * late answer for another key is dropped.
 */
#include "application/widgets/home/conversation_last_message_preview.h"

#include <glib.h>

#include <utility>

#include "application/core/chat/e2e_service.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/previews/message_list_preview.h"
#include "application/core/home/conversation_preview_rules.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/emoji/emoji_drawer_thumb.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/label_text.h"

namespace vantrel {

namespace {
constexpr int kThumb = 22;
}  // namespace

ConversationLastMessagePreview::ConversationLastMessagePreview(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), container_(container) {
  set_name("ConversationLastMessagePreview");
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.get_style_context()->add_class("home-row-preview");
  emoji_.set_name("EmojiThumbRow");
  emoji_.set_halign(Gtk::ALIGN_START);
  pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(emoji_, Gtk::PACK_SHRINK);
  label_.show();
  // A show_all from a parent would otherwise reveal the label and the emoji row together.
  emoji_.set_no_show_all(true);
  label_.set_no_show_all(true);
  show();
}

void ConversationLastMessagePreview::update(const Conversation& c, std::optional<std::string> overrideText,
                                            std::string fallback) {
  // Must be worked out before the stored conversation is replaced, or the ids would always match.
  const bool otherConversation = !conversation_ || conversation_->id != c.id;
  conversation_ = c;
  auto style = label_.get_style_context();
  italic_ = overrideText.has_value();
  if (italic_) style->add_class("home-row-preview-typing");
  else style->remove_class("home-row-preview-typing");
  if (overrideText) {
    // Emptying the ids makes the next emoji text build its thumbnails again and show the row. Key
    // and answer stay untouched, so an answer already found is back without a new lookup once the
    // override ends.
    shownIds_.clear();
    emoji_.hide();
    label_.set_text(*overrideText);
    label_.show();
    return;
  }
  if (shouldUseLocalE2eListPreview(c)) {
    const std::string key = e2eListPreviewKey(c);
    if (key != key_ || otherConversation) {
      key_ = key;
      answer_.reset();
      asking_ = false;
    }
    // Asked again on a rebuild while nothing could be opened; a shown answer stays for its key.
    if ((!answer_ || answer_->empty()) && !asking_) {
      // Set before the call, so that a lookup which ends without suspending can still clear it.
      asking_ = true;
      lookUp(key_, c.id).detach();
    }
    if (answer_ && !answer_->empty()) {
      render(*answer_);
    } else {
      render({});
      label_.set_text(AppLocalizations::of().pick("Encrypted message", "Titkosított üzenet"));
    }
    return;
  }
  // Leaving the encrypted case forgets the key, so a lookup still under way for it drops its
  // answer.
  key_.clear();
  answer_.reset();
  const std::string preview = c.lastMessagePreview.value_or("");
  if (!preview.empty()) {
    render(preview);
  } else {
    render({});
    label_.set_text(fallback);
  }
}

void ConversationLastMessagePreview::render(const std::string& text) {
  const auto content = text.empty() || !conversation_ ? ConversationPreviewContent{}
                                                      : conversationPreviewContent(*conversation_, text);
  if (content.emojiIds.empty()) {
    shownIds_.clear();
    emoji_.hide();
    setLabelTextIfChanged(label_, content.text);
    label_.show();
    return;
  }
  label_.hide();
  // Thumbnails are made again only for other ids or another pack; the pack counts because it
  // serves the ids for which the catalog names none.
  if (content.emojiIds != shownIds_ || content.pack != shownPack_) {
    shownIds_ = content.emojiIds;
    shownPack_ = content.pack;
    discardChildren(emoji_);
    for (const auto& id : shownIds_) {
      const std::string pack = EmojiCatalog::packIdForId(id).value_or(content.pack);
      auto* thumb = Gtk::make_managed<EmojiDrawerThumb>(EmojiCatalog::assetFor(pack, id), kThumb);
      thumb->show();
      emoji_.pack_start(*thumb, Gtk::PACK_SHRINK);
    }
  }
  emoji_.show();
}

// Both arguments are copies held by the coroutine: update may replace the member key during the
// wait, and the comparison afterwards needs the old one.
platform::Task<void> ConversationLastMessagePreview::lookUp(std::string key, std::string conversationId) {
  std::optional<std::string> answer;
  try {
    auto service = container_.read(e2eServiceProvider);
    if (service) {
      auto ask = service->localListPreview(conversationId);
      answer = co_await platform::guarded(life_, std::move(ask));
    }
  } catch (const platform::OwnerGone&) {
    // The owner is gone, so this must leave at once; going on would touch members that no longer
    // exist.
    throw;
  } catch (const std::exception& e) {
    g_debug("list preview of an encrypted chat not opened: %s", e.what());
  }
  // The asking flag is left alone here, since it may by now belong to the lookup of the newer key.
  if (key != key_) co_return;  // a newer message asks for itself
  asking_ = false;
  // A failed or missing answer is stored as empty text, which update takes as a reason to ask
  // again; the placeholder stays on the line until then.
  answer_ = answer.value_or("");
  if (!answer_->empty() && conversation_) render(*answer_);
}

}  // namespace vantrel
