#include "application/widgets/composer/composer_reply_banner.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include "application/core/chat/composer/chat_text_format.h"
#include "application/core/chat/composer/composer_texts.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/previews/reply_thumb.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/bubbles/reply_media_thumb.h"
#include "application/widgets/emoji/emoji_drawer_thumb.h"
#include "application/widgets/emoji/inline_emoji_preview_text.h"
#include "application/widgets/kit/app_theme.h"

namespace vantrel {

namespace {

// The box and title follow the theme the banner was made under (a banner lives for one reply).
void styleOwn(Gtk::Widget& w, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  w.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

ComposerReplyBanner::ComposerReplyBanner(platform::state::ProviderContainer& container, Message message,
                                         std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), message_(std::move(message)), scope_(container) {
  const AppColours& c = AppTheme::applied().colours();
  get_style_context()->add_class("composer-reply-banner");
  styleOwn(*this, ".composer-reply-banner { background-color: " + c.surfaceHighest + "; border: 1px solid " +
                      c.primary + "; border-left-width: 3px; border-radius: 12px; padding: 4px 2px 4px 8px; }");
  set_margin_start(8);
  set_margin_end(8);
  images_ = std::make_shared<BubbleImageStore>([&container] { return container.read(apiClientInputProvider); }, 4);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mail-reply-sender-symbolic", Gtk::ICON_SIZE_BUTTON);
  styleOwn(*icon, "image { color: " + c.primary + "; }");
  pack_start(*icon, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  title_.set_halign(Gtk::ALIGN_START);
  title_.get_style_context()->add_class("composer-reply-title");
  styleOwn(title_, "label { font-size: 11px; font-weight: bold; color: " + c.primary + "; }");
  preview_.set_halign(Gtk::ALIGN_START);
  preview_.set_ellipsize(Pango::ELLIPSIZE_END);
  preview_.set_lines(1);
  texts->pack_start(title_, Gtk::PACK_SHRINK);
  texts->pack_start(preview_, Gtk::PACK_SHRINK);
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  close_.set_image_from_icon_name("window-close-symbolic");
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_valign(Gtk::ALIGN_CENTER);
  close_.signal_clicked().connect([onClose] {
    if (onClose) onClose();
  });
  pack_end(close_, Gtk::PACK_SHRINK);
  // A replied photo or video shows its picture; a sticker is the preview line itself.
  const auto thumbUrl = replyThumbUrlForMessage(message_);
  if (message_.type != "sticker" && replyTypeHasThumb(message_.type)) {
    auto* thumb = Gtk::make_managed<ReplyMediaThumb>(images_, thumbUrl, message_.media, message_.type, 40, 6);
    if (thumb->hasPicture()) {
      pack_end(*thumb, Gtk::PACK_SHRINK);
      thumbnail_ = thumb;
    }
  }
  const auto& sender = scope_.watch(userByIdProvider(message_.senderId), [this](const std::optional<AppUser>& u) {
    title_.set_text(ComposerTexts::replyingTo(u ? &u->displayName : nullptr));
  });
  title_.set_text(ComposerTexts::replyingTo(sender ? &sender->displayName : nullptr));
  show_all();
  buildPreview(*texts);
}

ComposerReplyBanner::~ComposerReplyBanner() = default;

// The first that applies: the replied emoji's still, the replied sticker, the preview text with
// its emoji drawn and formats shown, the plain preview text.
void ComposerReplyBanner::buildPreview(Gtk::Box& texts) {
  auto replace = [&](Gtk::Widget& w) {
    w.set_halign(Gtk::ALIGN_START);
    texts.pack_start(w, Gtk::PACK_SHRINK);
    w.show_all();
    preview_.hide();
  };
  if (message_.type == "emoji" && message_.emoji) {
    emojiStill_ = Gtk::make_managed<EmojiDrawerThumb>(EmojiCatalog::assetFor(message_.emoji->packId, message_.emoji->id), 20);
    replace(*emojiStill_);
    return;
  }
  if (message_.type == "sticker") {
    auto* sticker = Gtk::make_managed<ReplyMediaThumb>(images_, replyThumbUrlForMessage(message_), std::nullopt,
                                                       "sticker", 20, 6);
    if (sticker->hasPicture()) {
      stickerPreview_ = sticker;
      replace(*sticker);
      return;
    }
  }
  const std::string text = replyPreviewText(message_);
  if (EmojiCatalog::containsToken(text) || EmojiCatalog::textHasComposerPlaceholders(text)) {
    emojiPreview_ = Gtk::make_managed<InlineEmojiPreviewText>(text, 13);
    preview_.set_text(text);
    replace(*emojiPreview_);
    return;
  }
  // Marked-up previews show their formats; anything else stays plain.
  if (textHasChatFormatting(text))
    preview_.set_markup(formattedChatMarkup(text));
  else
    preview_.set_text(text);
}

}  // namespace vantrel
