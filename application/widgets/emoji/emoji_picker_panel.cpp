/*
 * Builds the emoji drawer: a stack that shows a loader, an error text or a scrolled column of
 * headed grids. The constructor sets up the widgets and then calls build, either at once when the
 * catalog is loaded or later through load. Scrolling, a changed page size and a new column count
 * lead to showVisibleCells, which has the grids make the cells near the view. In an Ubuntu Touch
 * session a row with a keyboard key and a backspace key can lie over the grids; applyKeyboardLook
 * keeps its key height and the space left for it in step.
 */
#include "application/widgets/emoji/emoji_picker_panel.h"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>

#include <cmath>

#include "application/core/chat/emoji/picker_rules.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/emoji/emoji_grid.h"
#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/keyboard_palette.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/keyboard/vantrel_keyboard_key_host.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {
namespace {

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Width shares of the key row: "ABC", the gap that lets touches through, backspace.
constexpr int kKeyShare = 3, kGapShare = 14;

}  // namespace

// The order here is the order in the drawer. The last section is special: build gives its grid the
// bottom margin that keeps its final row clear of the key row.
const std::vector<EmojiPickerPanel::Section>& EmojiPickerPanel::sections() {
  static const std::vector<Section> s = {
      {"yellow_heads", "Yellow heads", "Sárga fejek"},
      {"smileys_extra", "Hearts & hands", "Szívek és kezek"},
      {"animals_nature", "Animals & nature", "Állatok és természet"},
      {"food_drink", "Food & drink", "Étel és ital"},
      {"celebrations", "Celebrations", "Ünneplés"},
      {"flags", "Flags", "Zászlók"},
  };
  return s;
}

EmojiPickerPanel::EmojiPickerPanel(platform::state::ProviderContainer& container, EmojiPickerActions actions, bool fill)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), actions_(std::move(actions)) {
  get_style_context()->add_class("emoji-picker-panel");
  // The background and top line are the keyboard's tray (applyKeyboardLook).
  lookCss_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(lookCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (fill) {
    set_vexpand(true);
  } else {
    set_size_request(-1, kHeight);
  }
  try {
    history_ = &platform::state::notifierOf(container_, emojiHistoryProvider);
  } catch (const std::exception&) {
    history_ = nullptr;  // no session: no recent row, nothing to publish
  }

  auto* loader = Gtk::make_managed<AppLoader>(22);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  stack_.add(*loader, "loading");
  failed_.set_text(pick("Could not load emoji pack", "Nem sikerült betölteni az emoji csomagot"));
  stack_.add(failed_, "failed");
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  content_.set_margin_start(8);
  content_.set_margin_end(8);
  scroll_.add(content_);
  stack_.add(scroll_, "packs");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  overlay_.add(stack_);
  pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
  // The 16 px are the two side margins of content_, 8 each, which the grids cannot use.
  scroll_.signal_size_allocate().connect([this](Gtk::Allocation& a) { applyColumns(a.get_width() - 16); });
  auto adjustment = scroll_.get_vadjustment();
  // The first signal comes with scrolling, the second when the page size or the content's height
  // changes; both can bring rows without cells near the view.
  adjustment->signal_value_changed().connect([this] { showVisibleCells(); });
  adjustment->signal_changed().connect([this] { showVisibleCells(); });

  if (showActionBar()) {
    keyHost_ = Gtk::make_managed<VantrelKeyboardKeyHost>(appearance_, size_, border_);
    auto* row = Gtk::make_managed<Gtk::Grid>();
    // Equal columns turn the spans into width shares: 3 + 14 + 3 = 20 columns, so each key takes
    // 3/20 of the row and the gap 14/20.
    row->set_column_homogeneous(true);
    VantrelKeyboardKeyConfig abc;
    abc.label = "ABC";
    abc.semanticLabel = pick("Keyboard", "Billentyűzet");
    abc.onTap = [this] {
      if (actions_.keyboard) actions_.keyboard();
    };
    VantrelKeyboardKeyConfig back;
    back.icon = VantrelKeyIcon::backspace;
    back.semanticLabel = "Backspace";
    // The key acts on press and release, not on tap, so that holding it can repeat. Cancel has to
    // stop the timers as well, or a touch that is taken away would leave the deletion running.
    if (actions_.backspace) {
      back.onPointerDown = [this] { startBackspaceRepeat(); };
      back.onPointerUp = [this] { stopBackspaceRepeat(); };
      back.onPointerCancel = [this] { stopBackspaceRepeat(); };
    }
    for (auto* config : {&abc, &back}) {
      config->functional = true;
      config->elongated = true;
      config->elevation = 3;
    }
    keys_ = {Gtk::make_managed<VantrelKeyboardKey>(abc), Gtk::make_managed<VantrelKeyboardKey>(back)};
    row->attach(*keys_[0], 0, 0, kKeyShare, 1);
    row->attach(*Gtk::make_managed<Gtk::Label>(""), kKeyShare, 0, kGapShare, 1);  // the gap holds its share
    row->attach(*keys_[1], kKeyShare + kGapShare, 0, kKeyShare, 1);
    keyHost_->add(*row);
    actionBar_.pack_start(*keyHost_, Gtk::PACK_EXPAND_WIDGET);
    actionBar_.set_valign(Gtk::ALIGN_END);
    actionBar_.set_margin_start(8);
    actionBar_.set_margin_end(8);
    actionBar_.set_margin_bottom(4);
    overlay_.add_overlay(actionBar_);
    // Only the keys take touches; the rest of the row passes them to the grid below.
    overlay_.set_overlay_pass_through(actionBar_, true);
  }
  applyKeyboardLook();
  // The key height follows the window's height, known once the drawer is placed.
  signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (keyHost_ && vantrelKeyboardKeyHeight(*this, size_) != keyHeight_) applyKeyboardLook();
  });

  // Shown first: a stack switches only to a visible child.
  show_all();
  if (EmojiCatalog::isLoaded()) {
    build(EmojiCatalog::loadedPacks());
  } else {
    stack_.set_visible_child("loading");
    tasks_.spawn(load());
  }
}

// The pending idle call uses this panel, so it is disconnected before the members go, and the
// repeat timers are stopped for the same reason. The call queued below outlives the panel: it
// captures the notifier and a lifetime token instead of the panel, and does nothing if the
// notifier is gone by then.
EmojiPickerPanel::~EmojiPickerPanel() {
  visibleIdle_.disconnect();
  stopBackspaceRepeat();
  // Published after the drawer is gone, so its own recent row never moves.
  if (history_) {
    Glib::signal_idle().connect_once([h = history_, alive = history_->lifetime()] {
      if (!alive.expired()) h->commitPending();
    });
  }
}

// One of the two actions is enough for the row to appear with both keys; the key without an action
// then does nothing.
bool EmojiPickerPanel::showActionBar() const {
  return isUbuntuTouchSession() && (actions_.keyboard || actions_.backspace);
}

// An exception from loading or from build ends on the "failed" page. The task is held by tasks_,
// as it uses the panel after the wait.
platform::Task<void> EmojiPickerPanel::load() {
  try {
    auto packs = co_await EmojiCatalog::loadAllPacks();
    build(packs);
  } catch (const std::exception&) {
    stack_.set_visible_child("failed");
  }
}

void EmojiPickerPanel::build(std::vector<EmojiPack> packs) {
  // The packs move into the member first because the grids and their click handlers keep pointers
  // to the entries inside it. Changing packs_ after this point would leave those pointers
  // dangling.
  packs_ = std::move(packs);
  std::map<std::string, const EmojiPack*> byId;
  for (const auto& p : packs_) byId[p.packId] = &p;
  std::vector<const EmojiEntry*> recent;
  if (history_) {
    // The history stores ids, not entries. An id whose pack or emoji is not among the loaded packs
    // is dropped, and if none is left the recent section does not appear.
    for (const auto& ref : container_.read(emojiHistoryProvider).items) {
      const auto it = byId.find(ref.packId);
      if (it == byId.end()) continue;
      if (const auto* e = it->second->byId(ref.id)) recent.push_back(e);
    }
  }
  if (!recent.empty()) addGrid("recent", pick("Recently used emojis", "Nemrég használt emojik"), std::move(recent), 12);
  const auto& all = sections();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto it = byId.find(all[i].packId);
    if (it == byId.end() || it->second->emojis.empty()) continue;
    std::vector<const EmojiEntry*> entries;
    for (const auto& e : it->second->emojis) entries.push_back(&e);
    const bool last = i + 1 == all.size();
    addGrid(all[i].packId, pick(all[i].en, all[i].hu), std::move(entries),
            last ? (showActionBar() ? actionBarCover() : 8) : 12);
    if (last && showActionBar()) coverGrid_ = grids_.back().second;
  }
  // Before the first allocation: the widest grid, and the first screen's cells made at once so
  // the drawer never shows empty rows when it opens.
  const int w = scroll_.get_allocated_width();
  applyColumns(w > 1 ? w - 16 : 0);
  double reach = std::max(kHeight, get_allocated_height());
  for (auto& [section, grid] : grids_) {
    if (reach <= 0) break;
    grid->showRowsBetween(0, reach);
    // Each grid uses up part of the first screen: one with 3 rows takes 3 * 46 + 40 = 178 px, and
    // the next grid makes cells only for what is left. The loop stops once nothing is.
    reach -= grid->rowCount() * EmojiGrid::kPitch + 40;  // the heading and the gaps
  }
  // The constructor's show_all ran before these headings and grids were added, so they need their
  // own.
  content_.show_all();
  stack_.set_visible_child("packs");
}

void EmojiPickerPanel::addGrid(const std::string& section, const std::string& title,
                               std::vector<const EmojiEntry*> entries, int bottomSpace) {
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  heading->set_margin_top(8);
  heading->set_margin_bottom(6);
  heading->get_style_context()->add_class("emoji-picker-heading");
  content_.pack_start(*heading, Gtk::PACK_SHRINK);
  headings_.push_back(heading);
  auto* grid = Gtk::make_managed<EmojiGrid>(std::move(entries), [this](const EmojiEntry& e) {
    if (actions_.pick) actions_.pick(AnimatedEmojiRef{e.packKey, e.id, e.label});
  });
  grid->set_margin_bottom(bottomSpace);
  content_.pack_start(*grid, Gtk::PACK_SHRINK);
  grids_.emplace_back(section, grid);
}

void EmojiPickerPanel::applyColumns(int width) {
  // Before the drawer has a width: the widest grid (the cells move when the width is known).
  const int cols = width > 0 ? emojiGridColumnCount(width) : emojiGridColumnCount(1e9);
  if (cols == columns_) return;
  // The provisional layout is remembered as 0, not as its column count. A real width that happens
  // to give the same count then still passes the check above.
  columns_ = width > 0 ? cols : 0;
  for (auto& [section, g] : grids_) g->setColumns(cols);
  // The rows near the view are others now.
  if (!visibleIdle_.connected())
    visibleIdle_ = Glib::signal_idle().connect([this] {
      showVisibleCells();
      return false;
    });
}

void EmojiPickerPanel::showVisibleCells() {
  if (grids_.empty()) return;
  const auto adjustment = scroll_.get_vadjustment();
  const double page = std::max(adjustment->get_page_size(), static_cast<double>(kHeight));
  // The band is the visible page plus half a page on either side, so short scrolls meet finished
  // cells. With page = 400 and a scroll value of 1000 it runs from 800 to 1600.
  const double top = adjustment->get_value() - page / 2, bottom = adjustment->get_value() + 1.5 * page;
  for (auto& [section, grid] : grids_) {
    int x = 0, y = 0;
    // Before its first allocation a grid has no place yet (every one would say 0).
    if (!grid->get_realized() || grid->get_allocated_height() <= 1) continue;
    if (!grid->translate_coordinates(content_, 0, 0, x, y)) continue;
    const double h = grid->rowCount() * EmojiGrid::kPitch;
    if (y + h < top || y > bottom) continue;
    // The band is in content_ coordinates and the grid expects its own, so its offset y comes off:
    // for a grid at y = 500, a band of 800 to 1600 becomes 300 to 1100, which is rows 6 to 23.
    grid->showRowsBetween(top - y, bottom - y);
  }
}

std::vector<std::string> EmojiPickerPanel::headings() const {
  std::vector<std::string> out;
  for (const auto* h : headings_) out.push_back(h->get_text());
  return out;
}

// The section is needed because one emoji can be both in "recent" and in its own pack. The button
// is made if it does not exist yet; an unknown section or id gives null.
Gtk::Button* EmojiPickerPanel::cell(const std::string& section, const std::string& id) const {
  for (const auto& [s, grid] : grids_)
    if (s == section) return grid->cell(id);
  return nullptr;
}

void EmojiPickerPanel::setKeyboardLook(InAppKeyboardAppearance appearance, InAppKeyboardSize size,
                                       const InAppKeyboardBorderSettings& border) {
  appearance_ = appearance;
  size_ = size;
  border_ = border;
  applyKeyboardLook();
}

// The room the key row covers at the end of the last grid: a key and 7 px.
int EmojiPickerPanel::actionBarCover() const {
  // Rounded up before the 7 px are added, so a fraction never shortens the space: a key of 42.5 px
  // gives 43 + 7 = 50.
  return static_cast<int>(std::ceil(vantrelKeyboardKeyHeight(*this, size_))) + 7;
}

void EmojiPickerPanel::applyKeyboardLook() {
  const std::string tray = vantrelKeyboardTrayColor(*this, appearance_).to_string();
  lookCss_->load_from_data(".emoji-picker-panel { background-color: " + tray + "; border-top: 1px solid " + tray + "; }");
  if (!keyHost_) return;
  keyHost_->setAppearance(appearance_);
  keyHost_->setSize(size_);
  keyHost_->setBorder(border_);
  const double height = vantrelKeyboardKeyHeight(*this, size_);
  for (auto* key : keys_) {
    auto config = key->config();
    config.height = height;
    key->setConfig(std::move(config));
  }
  // The allocation handler compares against this value. Without storing it, each allocation would
  // apply the look again, and the changes made here can themselves ask for a new allocation.
  keyHeight_ = height;
  if (coverGrid_) coverGrid_->set_margin_bottom(actionBarCover());
}

// A press deletes once right away, so a short tap removes one item; repeating starts only if the
// key is still held after kBackspaceRepeatDelay. Stopping first clears timers left from an earlier
// press, so two repeats cannot run together.
void EmojiPickerPanel::startBackspaceRepeat() {
  stopBackspaceRepeat();
  fireBackspace();
  delay_ = platform::Timer::once(kBackspaceRepeatDelay, [this] {
    repeat_ = platform::Timer::periodic(kBackspaceRepeatPeriod, [this] { fireBackspace(); });
  });
}

// A release can come before or after the delay has run out, so both timers are cancelled.
void EmojiPickerPanel::stopBackspaceRepeat() {
  delay_.cancel();
  repeat_.cancel();
}

void EmojiPickerPanel::fireBackspace() {
  if (actions_.backspace) actions_.backspace();
}

}  // namespace vantrel
