#include "application/widgets/composer/composer_reply_banner.h"

#include <gtkmm/image.h>

#include "application/core/chat/composer/chat_text_format.h"
#include "application/core/chat/composer/composer_texts.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/data/users_notifier.h"
#include "application/widgets/emoji/inline_emoji_preview_text.h"

namespace vantrel {

ComposerReplyBanner::ComposerReplyBanner(platform::state::ProviderContainer& container, Message message,
                                         std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), message_(std::move(message)), scope_(container) {
  get_style_context()->add_class("composer-reply-banner");
  set_margin_start(8);
  set_margin_end(8);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mail-reply-sender-symbolic", Gtk::ICON_SIZE_BUTTON);
  pack_start(*icon, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_.set_halign(Gtk::ALIGN_START);
  title_.get_style_context()->add_class("composer-reply-title");
  preview_.set_halign(Gtk::ALIGN_START);
  preview_.set_ellipsize(Pango::ELLIPSIZE_END);
  preview_.set_lines(1);
  texts->pack_start(title_, Gtk::PACK_SHRINK);
  texts->pack_start(preview_, Gtk::PACK_SHRINK);
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  close_.set_image_from_icon_name("window-close-symbolic");
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.signal_clicked().connect([onClose] {
    if (onClose) onClose();
  });
  pack_end(close_, Gtk::PACK_SHRINK);
  const auto& sender = scope_.watch(userByIdProvider(message_.senderId), [this](const std::optional<AppUser>& u) {
    title_.set_text(ComposerTexts::replyingTo(u ? &u->displayName : nullptr));
  });
  title_.set_text(ComposerTexts::replyingTo(sender ? &sender->displayName : nullptr));
  const std::string text = replyPreviewText(message_);
  // Marked-up previews show their formats; anything else stays plain.
  if (textHasChatFormatting(text))
    preview_.set_markup(formattedChatMarkup(text));
  else
    preview_.set_text(text);
  show_all();
  // Animated emoji show as small stills in place of their tokens.
  if (EmojiCatalog::containsToken(text) || EmojiCatalog::textHasComposerPlaceholders(text)) {
    auto* inline_ = Gtk::make_managed<InlineEmojiPreviewText>(text);
    inline_->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*inline_, Gtk::PACK_SHRINK);
    inline_->show_all();
    preview_.hide();
    emojiPreview_ = inline_;
  }
}

}  // namespace vantrel
