/*
 * Shows the reactions to one gallery item as a row of emoji chips, with a hint above it naming who
 * chose the selected emoji. A new item, a chrome change, a tapped chip or a change in the open
 * chat each updates its own piece of state and then calls rebuild(), which brings the widgets in
 * line with it. rebuild() takes its reactions from liveReactions() and resolves user ids through
 * nameOf(). The overlay controls its own visibility, so a parent's show_all() does not reveal it.
 */
#include "application/screens/media_viewer/gallery_reaction_overlay.h"

#include <gtkmm/stylecontext.h>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/contact_prefs.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// The class names must match those added in the constructor and in rebuild(); a mismatch raises no
// error, the widget just loses its look.
void ensureStyles() {
  installStyleSheetOnce(R"css(
    .gallery-reaction-cluster { background-color: rgba(0, 0, 0, 0.45); border-radius: 999px; padding: 4px 6px; }
    .gallery-reaction-chip { background-image: none; background-color: transparent; border: none; box-shadow: none;
      border-radius: 999px; padding: 1px 2px; min-height: 0; min-width: 0; }
    .gallery-reaction-chip.selected { background-color: rgba(255, 255, 255, 0.22); }
    .gallery-reaction-emoji { font-size: 44.37px; }
    .gallery-reaction-count { color: #FFFFFF; font-size: 14pt; font-weight: 700; }
    .gallery-reaction-hint { background-color: rgba(0, 0, 0, 0.72); border: 1px solid rgba(255, 255, 255, 0.12);
      border-radius: 10px; padding: 8px 12px; color: #FFFFFF; font-size: 13pt; font-weight: 500; }
  )css");
}

}  // namespace

GalleryReactionOverlay::GalleryReactionOverlay(std::optional<std::string> conversationId, bool hungarian)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), conversationId_(std::move(conversationId)), hungarian_(hungarian) {
  ensureStyles();
  set_name("gallery-reaction-overlay");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_END);
  set_margin_start(12);
  set_margin_bottom(12);
  hint_.set_halign(Gtk::ALIGN_START);
  hint_.set_margin_start(4);
  hint_.set_line_wrap(true);
  hint_.set_max_width_chars(40);
  hint_.set_xalign(0);
  hint_.get_style_context()->add_class("gallery-reaction-hint");
  hint_.set_no_show_all(true);
  cluster_.set_halign(Gtk::ALIGN_START);
  cluster_.get_style_context()->add_class("gallery-reaction-cluster");
  pack_start(hint_, Gtk::PACK_SHRINK);
  pack_start(cluster_, Gtk::PACK_SHRINK);
  set_no_show_all(true);
  // An absent or empty conversation id leaves scope_ null, which liveReactions() takes as the sign
  // to use the item's own reactions.
  if (conversationId_ && !conversationId_->empty()) {
    // The chat's messages change: a reaction added or removed elsewhere shows at once.
    scope_ = std::make_unique<platform::state::WatchScope>(appProviderContainer());
    scope_->listen(chatProvider(*conversationId_), [this](const ChatState*, const ChatState&) { rebuild(); });
  }
}

void GalleryReactionOverlay::setItem(const GalleryMediaItem& item) {
  // Compared before item_ is overwritten. The same item set again, say with fresh reactions, keeps
  // its selected chip.
  if (item.id != item_.id) selected_.reset();
  item_ = item;
  rebuild();
}

void GalleryReactionOverlay::setChromeVisible(bool visible) {
  if (chromeVisible_ == visible) return;
  chromeVisible_ = visible;
  rebuild();
}

// Looks the item up by id among the chat's messages and falls back to the reactions carried by the
// item when that message is not loaded. A non-null scope_ implies conversationId_ is set, so it
// can be dereferenced here.
std::vector<Reaction> GalleryReactionOverlay::liveReactions() const {
  if (scope_ && !item_.id.empty()) {
    const ChatState& chat = scope_->read(chatProvider(*conversationId_));
    // The loaded message's reactions, even when none are left.
    if (const auto at = chat.messages.indexOf(item_.id)) return chat.messages[*at].reactions;
  }
  return item_.reactions;
}

std::string GalleryReactionOverlay::nameOf(const std::string& userId) const {
  auto& c = appProviderContainer();
  const std::optional<AppUser> user = c.read(userByIdProvider(userId));
  return galleryReactorName(userId, c.read(signedInUserIdProvider), hungarian_, c.read(contactNicknameProvider(userId)),
                            user ? std::optional<std::string>(user->displayName) : std::nullopt);
}

void GalleryReactionOverlay::toggle(const std::string& emoji) {
  // Tapping the selected chip again clears the selection, and another chip replaces it, so at most
  // one is selected.
  if (selected_ == emoji) selected_.reset();
  else selected_ = emoji;
  rebuild();
}

std::string GalleryReactionOverlay::hintText() const { return hint_.get_visible() ? std::string(hint_.get_text()) : ""; }

Gtk::Button* GalleryReactionOverlay::chip(const std::string& emoji) {
  // chips_ owns the button, so the returned pointer is valid only until rebuild() makes the chips
  // again.
  for (auto& [e, b] : chips_)
    if (e == emoji) return b.get();
  return nullptr;
}

void GalleryReactionOverlay::rebuild() {
  // An item with an empty id counts as having no reactions, which keeps the overlay hidden.
  const auto reactions = item_.id.empty() ? std::vector<Reaction>{} : liveReactions();
  const auto summary = galleryReactionSummary(reactions);
  if (!chromeVisible_ || summary.empty()) {
    summary_ = summary;
    hide();
    return;
  }
  // The chips are made again only when what they show changed (a tap keeps its button).
  if (summary != summary_ || chips_.empty()) {
    summary_ = summary;
    // The buttons belong to chips_, not to the cluster, so they are taken out before clear()
    // deletes them.
    for (auto& [e, b] : chips_) cluster_.remove(*b);
    chips_.clear();
    for (const auto& entry : summary_) {
      auto chip = std::make_unique<Gtk::Button>();
      chip->get_style_context()->add_class("gallery-reaction-chip");
      chip->set_relief(Gtk::RELIEF_NONE);
      chip->set_focus_on_click(false);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
      auto* emoji = Gtk::make_managed<Gtk::Label>(entry.emoji);
      emoji->get_style_context()->add_class("gallery-reaction-emoji");
      emoji->set_size_request(51, 51);
      row->pack_start(*emoji, Gtk::PACK_SHRINK);
      // A single reaction shows the emoji alone; three show it followed by "3".
      if (entry.count > 1) {
        auto* count = Gtk::make_managed<Gtk::Label>(std::to_string(entry.count));
        count->get_style_context()->add_class("gallery-reaction-count");
        row->pack_start(*count, Gtk::PACK_SHRINK);
      }
      chip->add(*row);
      // The emoji is captured by copy because entry refers into summary_, which a later rebuild()
      // replaces.
      chip->signal_clicked().connect([this, e = entry.emoji] { toggle(e); });
      cluster_.pack_start(*chip, Gtk::PACK_SHRINK);
      chip->show_all();
      chips_.emplace_back(entry.emoji, std::move(chip));
    }
  }
  // Runs even when the chips were kept, since a tap changes only the selection.
  for (auto& [e, b] : chips_) {
    if (selected_ == e) b->get_style_context()->add_class("selected");
    else b->get_style_context()->remove_class("selected");
  }
  std::vector<std::string> names;
  if (selected_) names = galleryReactorNames(reactions, *selected_, [this](const std::string& id) { return nameOf(id); });
  std::string joined;
  // The separator goes before each name but the first: "A" and "B" give "A, B". With no names the
  // text stays empty and the hint is hidden.
  for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
  hint_.set_text(joined);
  hint_.set_visible(!joined.empty());
  cluster_.show();
  show();
}

}  // namespace vantrel
