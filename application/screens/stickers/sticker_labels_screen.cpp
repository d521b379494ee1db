/*
 * Builds a page of sticker rows from the loaded packs and lets the user change one sticker's
 * meaning at a time. Data comes in through stickerPacksProvider: the screen listens to it, and
 * rebuild() replaces the old list with one for the current state. A row's click runs edit(), which
 * waits for the dialog, asks stickerLabelChange() whether the answer changes anything and hands
 * the new label to the row's save function. That leads to saveLabel(), which sends it and
 * invalidates the provider, so the new meaning returns through a reload.
 */
#include "application/screens/stickers/sticker_labels_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>

#include <any>

#include "application/core/chat/emoji/picker_rules.h"
#include "application/core/chat/emoji/sticker_order.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/stats_providers.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/transport/api_client.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/stickers/sticker_image_view.h"
#include "platform/http/request.h"

namespace vantrel {
namespace {

// The text is chosen when a widget is built, so a widget keeps its language until it is built
// again.
std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// What the meanings are for, above the packs: a card in the primary tint with a sparkle.
Gtk::Widget* explanationCard() {
  installStyleSheetOnce(R"css(
    .sticker-labels-explanation { background-color: alpha(#7C6FF0, 0.14); border-radius: 14px; padding: 12px; }
  )css");
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  card->get_style_context()->add_class("sticker-labels-explanation");
  card->set_margin_top(8);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon->set_valign(Gtk::ALIGN_START);
  auto* text = Gtk::make_managed<Gtk::Label>(
      pick("Give each sticker a short meaning. Separate several meanings with commas (e.g. \"sleepy, bored\") — "
           "Orlaine picks whichever fits the moment.",
           "Adj rövid jelentést minden matricához. Több jelentést vesszővel válassz el (pl. „álmos, unatkozik”) — "
           "Orlaine azt választja, ami illik a pillanathoz."));
  text->set_line_wrap(true);
  text->set_xalign(0);
  card->pack_start(*icon, Gtk::PACK_SHRINK);
  card->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  return card;
}

}  // namespace

// The look is settled here once and the row does not change it later: a saved meaning shows when
// rebuild() makes new rows.
StickerRow::StickerRow(std::shared_ptr<BubbleImageStore> store, StickerRef sticker, SaveFn save)
    : sticker_(std::move(sticker)), save_(std::move(save)) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("sticker-row");
  // Uses sticker_, because the parameter was already moved from in the initialiser list.
  row_.pack_start(*Gtk::make_managed<StickerImageView>(std::move(store), sticker_, 48), Gtk::PACK_SHRINK);
  // A missing label and an empty one count alike: both get the dimmed hint and the plus icon.
  const bool labelled = sticker_.label && !sticker_.label->empty();
  text_.set_text(labelled ? *sticker_.label : pick("Tap to add a meaning", "Koppints a jelentés hozzáadásához"));
  text_.set_xalign(0);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  if (!labelled) text_.get_style_context()->add_class("dim-label");
  row_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(labelled ? "document-edit-symbolic" : "list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
  row_.pack_start(*icon, Gtk::PACK_SHRINK);
  add(row_);
  // A signal handler cannot await, so the edit runs as a task in the row's own scope.
  signal_clicked().connect([this] { tasks_.spawn(edit()); });
}

// The dialog answers with a std::any. Save, Enter and Clear close it with a string, Cancel closes
// it without one, and that difference decides whether there is an answer at all.
platform::Task<void> StickerRow::edit() {
  const std::string current = sticker_.label.value_or("");
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_text(current);
  entry->set_placeholder_text(pick("e.g. sleepy, bored", "pl. álmos, unatkozik"));
  // Enter is handled by signal_activate below, which closes with the same value as the Save
  // button.
  entry->set_activates_default(false);
  prepareEditableField(*entry);
  entry->signal_activate().connect([entry] { closeAppDialog(std::any(trimmedText(entry->get_text()))); });
  auto* help = Gtk::make_managed<Gtk::Label>(
      pick("Comma-separated meanings for the same sticker", "Vesszővel elválasztott jelentések ugyanahhoz a matricához"));
  help->set_xalign(0);
  help->set_line_wrap(true);
  help->get_style_context()->add_class("dim-label");
  content->pack_start(*entry, Gtk::PACK_SHRINK);
  content->pack_start(*help, Gtk::PACK_SHRINK);
  content->show_all();
  // Focus can be taken only once the entry sits in a shown window, hence on map and not right
  // here.
  entry->signal_map().connect([entry] { entry->grab_focus(); });

  AppDialogSpec spec;
  spec.title = pick("Sticker meaning", "Matrica jelentése");
  spec.iconName = "face-smile-symbolic";
  spec.content = content;
  spec.actions.push_back({pick("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  // Offered only when there is a meaning to remove. It closes with an empty string, which is an
  // answer, unlike Cancel: for "sleepy", Clear gives "" and Cancel gives no value.
  if (!current.empty())
    spec.actions.push_back({pick("Clear", "Törlés"), [] { closeAppDialog(std::any(std::string())); }, AppDialogActionStyle::text});
  spec.actions.push_back({pick("Save", "Mentés"), [entry] { closeAppDialog(std::any(trimmedText(entry->get_text()))); },
                          AppDialogActionStyle::primary});
  auto dialog = showAppDialog(this, std::move(spec));
  std::any result = co_await std::move(dialog);
  std::optional<std::string> answer;
  // The pointer form of any_cast yields null for an empty or different value instead of throwing,
  // so a cancelled dialog leaves answer unset.
  if (auto* s = std::any_cast<std::string>(&result)) answer = *s;
  // Compared with the optional label, not with current, so a missing label stays distinct from an
  // empty one. No value back means there is nothing to save.
  const auto change = stickerLabelChange(sticker_.label, answer);
  if (!change) co_return;
  auto save = save_(*change);
  co_await std::move(save);
}

StickerLabelsScreen::StickerLabelsScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), scope_(appProviderContainer()), store_(stickerImageStore()) {
  title_.set_text(pick("Sticker labels", "Matrica címkék"));
  title_.set_xalign(0);
  title_.set_margin_start(16);
  title_.set_margin_top(12);
  pack_start(title_, Gtk::PACK_SHRINK);
  // No sideways scrolling: the content takes the page's width, so long texts wrap or end in an
  // ellipsis.
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(holder_);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  scope_.listen(stickerPacksProvider, [this](const auto*, const auto&) { rebuild(); });
  // Draws the state the provider has now, without waiting for a change to reach the listener.
  rebuild();
  show_all();
}

// The list belongs to list_ and not to the container, so it is taken out of holder_ while both
// still exist.
StickerLabelsScreen::~StickerLabelsScreen() {
  if (list_) holder_.remove(*list_);
}

// The order matters: the old list leaves holder_ and rows_ is emptied before list_ is replaced,
// because replacing it destroys the old box together with the managed rows that rows_ points at.
void StickerLabelsScreen::rebuild() {
  if (list_) holder_.remove(*list_);
  rows_.clear();
  stateText_.clear();
  list_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  list_->set_margin_start(12);
  list_->set_margin_end(12);
  const auto& packs = scope_.read(stickerPacksProvider);
  const auto* list = packs.valueOrNull();
  // A centred state in place of the list: the loader, or the failure or empty text.
  auto centred = [this](Gtk::Widget& w) {
    // The list and the widget both have to expand; otherwise there is no spare height to centre
    // in.
    list_->set_vexpand(true);
    w.set_valign(Gtk::ALIGN_CENTER);
    w.set_vexpand(true);
    list_->pack_start(w, Gtk::PACK_EXPAND_WIDGET);
  };
  auto text = [&](std::string t) {
    stateText_ = t;
    auto* label = Gtk::make_managed<Gtk::Label>(t);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_margin_start(24);
    label->set_margin_end(24);
    label->set_margin_top(24);
    label->set_margin_bottom(24);
    centred(*label);
  };
  // An error counts only when there is no value beside it, so packs already at hand stay on the
  // page when a reload fails.
  if (!list && packs.hasError()) {
    shown_ = Shown::failed;
    text(pick("Could not load stickers", "Nem sikerült betölteni a matricákat"));
  } else if (!list) {
    shown_ = Shown::loading;
    auto* loader = Gtk::make_managed<AppLoader>(36);
    loader->set_halign(Gtk::ALIGN_CENTER);
    centred(*loader);
  } else if (list->empty()) {
    shown_ = Shown::empty;
    text(pick("No sticker packs yet. Upload some in the Admin panel first.",
              "Még nincs matrica csomag. Tölts fel néhányat az Admin panelen."));
  } else {
    shown_ = Shown::list;
    list_->pack_start(*explanationCard(), Gtk::PACK_SHRINK);
    for (const auto& pack : *list) {
      auto* header = Gtk::make_managed<Gtk::Label>();
      header->set_markup("<b>" + Glib::Markup::escape_text(pack.name) + "</b>");
      header->set_xalign(0);
      header->set_margin_top(10);
      list_->pack_start(*header, Gtk::PACK_SHRINK);
      for (const auto& s : sortStickers(pack.stickers)) {
        // Copies for the save callback, which runs on a later click, when the loop's pack and
        // sticker are out of reach.
        const std::string packId = pack.id, file = s.file;
        auto* row = Gtk::make_managed<StickerRow>(store_, s, [this, packId, file](std::string label) {
          return saveLabel(packId, file, std::move(label));
        });
        list_->pack_start(*row, Gtk::PACK_SHRINK);
        rows_.push_back(row);
      }
    }
  }
  // The real list keeps its natural height and starts at the top; the other states fill the page
  // so that their content can be centred.
  holder_.pack_start(*list_, shown_ == Shown::list ? Gtk::PACK_SHRINK : Gtk::PACK_EXPAND_WIDGET);
  // The constructor's show_all() covers just the first list; later ones are shown here.
  list_->show_all();
}

// The strings are taken by value because the coroutine keeps using them after its caller has
// returned. Without an API client it ends quietly, with no request and no toast.
platform::Task<void> StickerLabelsScreen::saveLabel(std::string packId, std::string file, std::string label) {
  auto api = scope_.read(apiClientInputProvider);
  if (!api) co_return;
  try {
    // The pack id becomes part of the path and is encoded for it, while the file name travels in
    // the JSON body. Pack "cats" gives /api/stickers/packs/cats/sticker.
    auto patch = api->http().patch("/api/stickers/packs/" + platform::http::pathSegment(packId) + "/sticker",
                                   nlohmann::json{{"file", file}, {"label", label}});
    co_await platform::guarded(life_, std::move(patch));
    // Reached only when the request succeeded; a failed one leaves the list as it was and shows
    // the error.
    scope_.container().invalidate(stickerPacksProvider);
    AppToast::show(this, stickerLabelSavedText(label, AppLocalizations::of().isHungarian()), AppToastKind::success);
  } catch (const std::exception& e) {
    AppToast::show(this, apiErrorMessage(e), AppToastKind::error);
  }
}

}  // namespace vantrel
