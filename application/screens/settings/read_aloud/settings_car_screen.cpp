/*
 * Edits the car reading preferences and keeps the page in step with them. Controls do not store
 * their own state: a tap calls a setter on the notifier returned by car(), the provider changes,
 * and a watch runs sync(), which rewrites the widgets from the stored values. Quick replies follow
 * the same path, except that their rows are rebuilt only when the list itself differs from what is
 * shown. Two flows wait, the reply dialog in editReply() and the GPS match in
 * matchSeaLevelFromGps(), and both await through life_ because the page may close first.
 */
#include "application/screens/settings/read_aloud/settings_car_screen.h"

#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>

#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/pets/device_location.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/shell/app_notices.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Looked up on each call from the global container, so callbacks that use only this need no
// pointer to the page.
CarReadingPrefsNotifier& car() { return platform::state::notifierOf(appProviderContainer(), carReadingPrefsProvider); }

void installCarStyles() {
  installStyleSheetOnce(R"css(
    .car-offset { font-weight: 800; font-size: 20px; }
    .car-step { font-weight: 800; min-width: 30px; min-height: 34px; padding: 2px 6px; }
    .car-handle { opacity: 0.5; font-size: 18px; padding: 0 8px; }
    .car-reply-text { font-size: 15px; }
    .car-hint { opacity: 0.6; font-size: 13px; }
  )css");
}

// Built as off with a one-space subtitle; sync() replaces both with the real state before the
// constructor returns.
SettingsSwitchTile* switchRow(const char* icon, const char* key, const std::string& title,
                              std::function<void(bool)> onChanged) {
  return Gtk::make_managed<SettingsSwitchTile>(*settingsPastelIcon(icon, key), *settingsTileTitle(title), std::string(" "),
                                               false, std::move(onChanged));
}

// A tile without a subtitle label is left alone.
void setSubtitle(SettingsListTile& tile, const std::string& text) {
  if (auto* sub = tile.subtitleLabel()) sub->set_text(text);
}

template <class Picker>
void padPicker(Picker* p) {
  p->set_margin_start(14);
  p->set_margin_end(14);
  p->set_margin_bottom(14);
}

}  // namespace

// Adds the plus sign that std::to_string leaves out: 5 gives "+5", 0 gives "0" and -5 gives "-5".
std::string formatCarOffsetLabel(int meters) { return meters > 0 ? "+" + std::to_string(meters) : std::to_string(meters); }

// Builds both sections, then registers the watches, then calls sync(). That order matters: sync()
// uses nearly every widget member, and steps_ by index, without checking that they exist.
SettingsCarScreen::SettingsCarScreen()
    : SettingsPageFrame(std::string(kPageType), AppLocalizations::of().isHungarian() ? "Autó" : "Car"),
      scope_(appProviderContainer()) {
  installCarStyles();
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;

  // Switching off while btAuto is set also records the manual-off flag, and switching on clears
  // it. Switching off without btAuto leaves the flag as it is. The flag is written before
  // setMode(), so whatever reacts to the mode finds it up to date.
  mode_ = switchRow("find-location-symbolic", "CarReading", tr(hu, "Car reading mode", "Autós olvasó mód"), [](bool on) {
    auto& c = appProviderContainer();
    auto& prefs = car();
    if (!on && c.read(carReadingPrefsProvider).btAuto) prefs.setManualOff(true);
    else if (on) prefs.setManualOff(false);
    prefs.setMode(on);
  });
  tts_ = switchRow("audio-speakers-symbolic", "CarTts", tr(hu, "Read new messages aloud", "Új üzenetek felolvasása"),
                   [](bool on) {
                     car().setTtsEnabled(on);
                     // Warm-up starts only on switching on, and detached, so the switch does not
                     // wait for the speech service.
                     if (on) platform::state::notifierOf(appProviderContainer(), readAloudServiceProvider).warmUp().detach();
                   });
  outputRow_ = Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("audio-headphones-symbolic", "CarTtsOut"),
                                                   *settingsTileTitle(tr(hu, "Read-aloud output", "Felolvasás kimenete")),
                                                   std::string(" "));
  output_ = Gtk::make_managed<SettingsChoicePicker<CarReadingTtsOutput>>(
      std::vector<SettingsChoice<CarReadingTtsOutput>>{
          {CarReadingTtsOutput::bluetooth, tr(hu, "Car Bluetooth", "Autós Bluetooth"), "bluetooth-symbolic"},
          {CarReadingTtsOutput::speaker, tr(hu, "Phone speaker", "Telefon hangszóró"), "audio-speakers-symbolic"}},
      CarReadingTtsOutput::bluetooth, [](const CarReadingTtsOutput& o) { car().setTtsOutput(o); });
  padPicker(output_);
  icon_ = switchRow("view-reveal-symbolic", "CarIcon", tr(hu, "Show car icon in chats", "Autó ikon a csevegésekben"),
                    [](bool on) { car().setShowChatIcon(on); });
  bubble_ = switchRow("go-top-symbolic", "CarAltitude", tr(hu, "Altitude bubble", "Magasság buborék"),
                      [](bool on) { car().setAltitudeBubbleEnabled(on); });
  unitRow_ = Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("preferences-system-symbolic", "CarAltitudeUnit"),
                                                 *settingsTileTitle(tr(hu, "Altitude units", "Magasság egység")),
                                                 std::string(" "));
  unit_ = Gtk::make_managed<SettingsChoicePicker<CarAltitudeUnit>>(
      std::vector<SettingsChoice<CarAltitudeUnit>>{{CarAltitudeUnit::meters, tr(hu, "Meters", "Méter"), "go-top-symbolic"},
                                                   {CarAltitudeUnit::feet, tr(hu, "Feet", "Láb"), "go-top-symbolic"}},
      CarAltitudeUnit::meters, [](const CarAltitudeUnit& u) { car().setAltitudeUnit(u); });
  padPicker(unit_);
  auto* calibration = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("find-location-symbolic", "CarAltitudeOffset"),
      *settingsTileTitle(tr(hu, "Altitude calibration", "Magasság kalibráció")),
      tr(hu, "Phone GPS is often higher than a watch (sea level). Adjust until the bubble matches.",
         "A telefon GPS-e gyakran magasabb, mint az óra (tengerszint). Állítsd, amíg a buborék egyezik."));

  auto* stepper = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
  stepper->set_margin_start(14);
  stepper->set_margin_end(14);
  struct Step {
    const char* text;
    const char* tip;
    int delta;
  };
  // The order is relied on twice: the offset label goes in before index 2, and sync() treats 0 and
  // 1 as the lowering buttons and 2 and 3 as the raising ones.
  const Step steps[] = {{"−", "−1 m", -1}, {"−5", "−5 m", -5}, {"+5", "+5 m", 5}, {"+", "+1 m", 1}};
  offset_ = Gtk::make_managed<Gtk::Label>("0 m");
  offset_->get_style_context()->add_class("car-offset");
  for (int i = 0; i < 4; ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>(steps[i].text);
    b->set_tooltip_text(steps[i].tip);
    b->get_style_context()->add_class("car-step");
    b->set_relief(Gtk::RELIEF_NONE);
    const int delta = steps[i].delta;
    // Reads the stored offset at the moment of the click, so clicks add up: from 0, "−5" and then
    // "−" give -6. Only delta is captured, by value, because steps is a local array.
    b->signal_clicked().connect([delta] {
      car().setAltitudeOffsetMeters(appProviderContainer().read(carReadingPrefsProvider).altitudeOffsetMeters + delta);
    });
    steps_.push_back(b);
    // Puts the label in the middle, so the row reads −, −5, offset, +5, +.
    if (i == 2) stepper->pack_start(*offset_, Gtk::PACK_EXPAND_WIDGET);
    stepper->pack_start(*b, Gtk::PACK_SHRINK);
  }
  // Side by side, the second under the first when the page is narrow.
  auto* buttons = Gtk::make_managed<Gtk::FlowBox>();
  buttons->set_selection_mode(Gtk::SELECTION_NONE);
  buttons->set_max_children_per_line(2);
  buttons->set_column_spacing(8);
  buttons->set_row_spacing(6);
  buttons->set_homogeneous(false);
  buttons->set_margin_start(14);
  buttons->set_margin_end(14);
  buttons->set_margin_bottom(14);
  reset_ = Gtk::make_managed<Gtk::Button>(tr(hu, "Reset", "Visszaállítás"));
  reset_->set_relief(Gtk::RELIEF_NONE);
  reset_->signal_clicked().connect([] { car().setAltitudeOffsetMeters(0); });
  gps_ = Gtk::make_managed<Gtk::Button>();
  auto* gpsBox = Gtk::make_managed<Gtk::Box>();
  gpsLabel_ = Gtk::make_managed<Gtk::Label>(tr(hu, "Set current GPS as 0 m (sea level)", "Jelenlegi GPS = 0 m (tengerszint)"));
  gpsSpinner_ = Gtk::make_managed<Gtk::Spinner>();
  gpsBox->pack_start(*gpsLabel_);
  gpsBox->pack_start(*gpsSpinner_);
  gps_->add(*gpsBox);
  gps_->get_style_context()->add_class("suggested-action");
  gps_->signal_clicked().connect([this] { matchSeaLevelFromGps().detach(); });
  // Wrapping with a width limit lets the long text break into lines instead of widening the button
  // and the page.
  gpsLabel_->set_line_wrap(true);
  gpsLabel_->set_max_width_chars(28);
  buttons->add(*reset_);
  buttons->add(*gps_);

  // outputRow_ comes last in this list so that its picker, added next without a divider, sits
  // right below the row that titles it. The altitude unit and its picker are paired the same way.
  auto& first = addSection(tr(hu, "Car", "Autó"), {mode_, tts_, outputRow_});
  first.addRow(*output_);
  for (Gtk::Widget* w : std::vector<Gtk::Widget*>{icon_, bubble_, unitRow_}) {
    first.addDivider();
    first.addRow(*w);
  }
  first.addRow(*unit_);
  first.addDivider();
  first.addRow(*calibration);
  first.addRow(*stepper);
  first.addRow(*buttons);

  auto* heading = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("mail-reply-sender-symbolic", "CarQuick"),
      *settingsTileTitle(tr(hu, "Quick replies", "Gyors válaszok")),
      tr(hu, "One-tap messages shown in chat while car mode is on", "Egy érintéssel küldhető üzenetek autós módban a csevegésben"));
  auto* sizeRow = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("zoom-in-symbolic", "CarQuickSize"),
      *settingsTileTitle(tr(hu, "Quick reply size", "Gyors válasz méret")),
      tr(hu, "Chip text in chat while car mode is on", "Buborék szövegméret a csevegésben autós módban"));
  size_ = Gtk::make_managed<SettingsChoicePicker<CarQuickReplySize>>(
      std::vector<SettingsChoice<CarQuickReplySize>>{
          {CarQuickReplySize::compact, tr(hu, "Compact", "Kompakt"), "zoom-out-symbolic"},
          {CarQuickReplySize::large, tr(hu, "Large", "Nagy"), "zoom-in-symbolic"}},
      CarQuickReplySize::compact, [](const CarQuickReplySize& s) { car().setQuickReplySize(s); });
  padPicker(size_);
  // Holds the empty-list hint for good, and after it the reply rows, which rebuildReplies() swaps
  // out.
  repliesBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  noReplies_ = Gtk::make_managed<Gtk::Label>(
      tr(hu, "No quick replies yet — add a few short lines for driving", "Még nincs gyors válasz — adj hozzá pár rövid sort vezetéshez"));
  noReplies_->get_style_context()->add_class("car-hint");
  noReplies_->set_margin_top(12);
  noReplies_->set_margin_bottom(12);
  noReplies_->set_line_wrap(true);
  repliesBox_->pack_start(*noReplies_, Gtk::PACK_SHRINK);
  // No index means a new reply; the edit buttons of the rows call the same flow with their
  // position.
  addReply_ = Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("list-add-symbolic", "CarQuickAdd"),
                                                  *settingsTileTitle(tr(hu, "Add reply", "Válasz hozzáadása")),
                                                  std::nullopt, nullptr, [this] { editReply(std::nullopt, {}).detach(); });
  // Replaces the whole list at once, without a question first, so the user's own replies are
  // dropped.
  restore_ = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("view-refresh-symbolic", "CarQuickRestore"),
      *settingsTileTitle(tr(hu, "Restore defaults", "Alapértelmezettek visszaállítása")), std::nullopt, nullptr,
      [] { car().setQuickReplies(builtInCarQuickReplies()); });
  auto& second = addSection(tr(hu, "Quick replies", "Gyors válaszok"), {heading, sizeRow});
  second.addRow(*size_);
  second.addDivider();
  second.addRow(*repliesBox_);
  second.addDivider();
  second.addRow(*addReply_);
  second.addRow(*restore_);
  show_all();
  // show_all() has just revealed the spinner too, so it is hidden again until a GPS match runs.
  gpsSpinner_->hide();

  // Two watches, because the page shows both the preferences and the current mode, and these come
  // from separate providers.
  scope_.watch(carReadingPrefsProvider, [this](const CarReadingPrefs&) { sync(); });
  scope_.watch(carReadingModeProvider, [this](bool) { sync(); });
  sync();
}

// Rewrites the page from the two providers. It can run at any time and any number of times, as it
// depends only on the stored values and on shownReplies_.
void SettingsCarScreen::sync() {
  const bool hu = hu_;
  const CarReadingPrefs& p = scope_.read(carReadingPrefsProvider);
  const bool mode = scope_.read(carReadingModeProvider);
  mode_->setValue(mode);
  // Mode off is tested first, so the Bluetooth text appears only when the mode is on and btAuto is
  // set.
  setSubtitle(*mode_, !mode ? tr(hu, "Normal chat layout", "Normál csevegés kinézet")
                      : p.btAuto
                          ? tr(hu, "On for this drive — turns off when car Bluetooth disconnects (auto-enable setting stays on)",
                               "Most be van — kikapcsol, ha az autós Bluetooth megszakad (az automatikus beállítás bekapcsolva marad)")
                          : tr(hu, "Larger full-width bubbles for mounted-phone use", "Széles, nagy szövegű buborékok autós tartóhoz"));
  tts_->setValue(p.tts);
  setSubtitle(*tts_, p.tts ? tr(hu, "When car reading is on, speak incoming messages (layout stays normal until then)",
                                "Autós módban felolvassa a bejövő üzeneteket (a kinézet addig normál marad)")
                           : tr(hu, "No automatic read-aloud in car reading — you can turn this on without enabling car layout",
                                "Nincs automatikus felolvasás autós módban — bekapcsolható anélkül, hogy a kinézetet is bekapcsolnád"));
  output_->setValue(p.ttsOutput);
  setSubtitle(*outputRow_, p.ttsOutput == CarReadingTtsOutput::speaker
                               ? tr(hu, "Always use the phone speaker, even if the car is connected",
                                    "Mindig a telefon hangszóróján szól, akkor is, ha az autó csatlakozva van")
                               : tr(hu, "Play through the car when Bluetooth audio is connected",
                                    "Az autó hangrendszerén szól, ha a Bluetooth hang csatlakozva van"));
  icon_->setValue(p.showChatIcon);
  setSubtitle(*icon_, p.showChatIcon ? tr(hu, "Car toggle visible in every chat header", "Autó kapcsoló minden csevegés fejlécében látható")
                                     : tr(hu, "Car icon hidden — car mode stays on until you turn it off here",
                                          "Autó ikon rejtve — autós mód be marad, amíg itt ki nem kapcsolod"));
  bubble_->setValue(p.altitudeBubble);
  setSubtitle(*bubble_, p.altitudeBubble ? tr(hu, "Live altitude shown on chat while car mode is on", "Élő magasság a csevegésben autós módban")
                                         : tr(hu, "Altitude bubble hidden in car mode", "Magasság buborék rejtve autós módban"));
  unit_->setValue(p.altitudeUnit);
  setSubtitle(*unitRow_, p.altitudeUnit == CarAltitudeUnit::feet ? tr(hu, "Feet", "Láb") : tr(hu, "Meters", "Méter"));
  const int n = p.altitudeOffsetMeters;
  offset_->set_text(formatCarOffsetLabel(n) + " m");
  // The offset buttons stop at the ends of -200 to 200. At 200 both raising buttons are disabled
  // while the lowering ones still work; at -200 it is the reverse.
  steps_[0]->set_sensitive(n > -200);
  steps_[1]->set_sensitive(n > -200);
  steps_[2]->set_sensitive(n < 200);
  steps_[3]->set_sensitive(n < 200);
  reset_->set_sensitive(n != 0);
  size_->setValue(p.quickReplySize);
  // Other preference changes also lead here, so the rows are kept unless the replies changed.
  // Rebuilding each time would replace a row in the middle of a drag.
  if (p.quickReplies != shownReplies_ || replyRows_.size() != p.quickReplies.size()) rebuildReplies(p.quickReplies);
  // A full list disables the row; editReply() checks the limit again for callers that do not come
  // through it.
  addReply_->set_sensitive(p.quickReplies.size() < kMaxCarQuickReplies);
}

// Drops the current rows and builds one per reply. The callbacks capture their index by value,
// which holds because any change to the list leads to new rows with new indexes.
void SettingsCarScreen::rebuildReplies(const std::vector<std::string>& replies) {
  // The rows are managed widgets, so their pointers must not be used after removal; replyRows_ is
  // cleared right away for that reason. The hint is not in replyRows_ and stays in the box.
  for (auto& r : replyRows_) repliesBox_->remove(*r.row);
  replyRows_.clear();
  shownReplies_ = replies;
  noReplies_->set_visible(replies.empty());
  const bool hu = hu_;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    ReplyRow r;
    auto* tap = Gtk::make_managed<Gtk::EventBox>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    row->set_margin_end(8);
    tap->set_name("car-qr-" + std::to_string(i) + "-" + replies[i]);
    r.handle = Gtk::make_managed<Gtk::EventBox>();
    auto* grip = Gtk::make_managed<Gtk::Label>("⠿");
    grip->get_style_context()->add_class("car-handle");
    r.handle->add(*grip);
    r.handle->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    // Returning true here and on release keeps the event from travelling up to the row's own event
    // box, which would open the editor after a drag.
    r.handle->signal_button_press_event().connect([this](GdkEventButton* e) {
      // Root coordinates are measured on the screen, so the distance at release does not depend on
      // which widget the pointer is over. One field is enough because one pointer drags one row at
      // a time.
      dragStartY_ = e->y_root;
      return true;
    });
    // GDK keeps sending the pointer's events to the pressed widget until the button is let go, so
    // this runs even when the drag ends over another row. A drop on the starting position writes
    // nothing.
    r.handle->signal_button_release_event().connect([this, i](GdkEventButton* e) {
      const int to = dropIndexFor(i, e->y_root - dragStartY_);
      if (to != static_cast<int>(i)) {
        // The list is taken from the provider at the time of the drop, not from a copy made when
        // the row was built.
        const auto& now = scope_.read(carReadingPrefsProvider).quickReplies;
        car().setQuickReplies(carQuickRepliesReordered(now, static_cast<int>(i), to));
      }
      return true;
    });
    auto* text = Gtk::make_managed<Gtk::Label>(replies[i]);
    text->set_xalign(0);
    text->set_line_wrap(true);
    // The two-line limit works only together with wrapping and an ellipsize mode, so these three
    // settings belong together.
    text->set_lines(2);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->get_style_context()->add_class("car-reply-text");
    r.edit = Gtk::make_managed<Gtk::Button>();
    r.edit->set_image_from_icon_name("document-edit-symbolic");
    r.edit->set_relief(Gtk::RELIEF_NONE);
    r.edit->set_tooltip_text(tr(hu, "Edit reply", "Válasz szerkesztése"));
    r.remove = Gtk::make_managed<Gtk::Button>();
    r.remove->set_image_from_icon_name("user-trash-symbolic");
    r.remove->set_relief(Gtk::RELIEF_NONE);
    r.remove->set_tooltip_text(tr(hu, "Delete", "Törlés"));
    // A copy for the callbacks, which run long after the `replies` reference has gone out of use.
    const std::string initial = replies[i];
    r.edit->signal_clicked().connect([this, i, initial] { editReply(static_cast<int>(i), initial).detach(); });
    r.remove->signal_clicked().connect([this, i] {
      car().setQuickReplies(carQuickRepliesRemoved(scope_.read(carReadingPrefsProvider).quickReplies, static_cast<int>(i)));
    });
    tap->add_events(Gdk::BUTTON_RELEASE_MASK);
    tap->signal_button_release_event().connect([this, i, initial](GdkEventButton*) {
      editReply(static_cast<int>(i), initial).detach();
      return true;
    });
    row->pack_start(*r.handle, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*r.edit, Gtk::PACK_SHRINK);
    row->pack_start(*r.remove, Gtk::PACK_SHRINK);
    tap->add(*row);
    r.row = tap;
    repliesBox_->pack_start(*tap, Gtk::PACK_SHRINK);
    replyRows_.push_back(r);
  }
  repliesBox_->show_all();
  // Repeated because show_all() above also reveals the hint, which must show only for an empty
  // list.
  noReplies_->set_visible(replies.empty());
}

// Turns a vertical drag distance into an insertion position from 0 to n, where n means after the
// last row. With four rows 40 pixels high, dragging row 1 down by 85 gives 2 steps: 1 + 2 = 3,
// plus one for a move down, so 4. Dragging it up by 50 gives -1 step and position 0.
int SettingsCarScreen::dropIndexFor(std::size_t i, double dy) const {
  const int n = static_cast<int>(replyRows_.size());
  if (n == 0) return 0;
  // At least 1, so a row that has no height yet cannot cause a division by zero. The dragged row's
  // height stands for all rows, though a reply may take one line or two.
  const int h = std::max(1, replyRows_[i].row->get_allocated_height());
  // Rounds to the nearest row: a pull of 19 pixels on a 40 pixel row is 0 steps and counts as no
  // move.
  const int steps = static_cast<int>(std::lround(dy / h));
  int to = static_cast<int>(i) + steps;
  // Counted before the moved row is taken out: a move down lands one further.
  if (steps > 0) ++to;
  return std::clamp(to, 0, n);
}

// Adds a reply when index is empty and otherwise replaces the one at that position. Cancelling or
// leaving only blanks changes nothing, so an existing reply cannot be emptied this way.
platform::Task<void> SettingsCarScreen::editReply(std::optional<int> index, std::string initial) {
  const bool hu = hu_;
  // Only adding is limited; with a full list the existing replies can still be edited.
  if (!index && scope_.read(carReadingPrefsProvider).quickReplies.size() >= kMaxCarQuickReplies) {
    showAppNotice(this, tr(hu, "You can save up to 8 quick replies", "Legfeljebb 8 gyors válasz menthető"));
    co_return;
  }
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_text(initial);
  entry->set_placeholder_text(tr(hu, "Short message", "Rövid üzenet"));
  entry->set_max_length(static_cast<int>(kMaxCarQuickReplyLength));
  // Enter does the same as "Save". The text is converted to std::string on purpose, because the
  // any_cast below matches that exact type and would take a Glib::ustring for a cancelled dialog.
  entry->signal_activate().connect([entry] { closeAppDialog(std::string(entry->get_text())); });
  // Focus is taken when the entry is mapped, since before that it is not on screen and cannot
  // receive keys.
  entry->signal_map().connect([entry] { entry->grab_focus(); });
  AppDialogSpec spec;
  spec.title = index ? tr(hu, "Edit reply", "Válasz szerkesztése") : tr(hu, "Add reply", "Válasz hozzáadása");
  spec.iconName = index ? "document-edit-symbolic" : "list-add-symbolic";
  spec.content = entry;
  spec.actions = {{tr(hu, "Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel},
                  {tr(hu, "Save", "Mentés"), [entry] { closeAppDialog(std::string(entry->get_text())); },
                   AppDialogActionStyle::primary}};
  auto shown = showAppDialog(this, std::move(spec));
  const std::any result = co_await platform::guarded(life_, std::move(shown));
  const auto* text = std::any_cast<std::string>(&result);
  if (!text) co_return;
  const std::string trimmed = [&] {
    // Cuts blanks at both ends: for " OK " b is 1 and the last other character is at 2, so
    // substr(1, 2) gives "OK". A text of blanks only is caught first, because npos cannot be used
    // as a start position.
    const auto b = text->find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return text->substr(b, text->find_last_not_of(" \t\r\n") - b + 1);
  }();
  if (trimmed.empty()) co_return;
  // Read again after the dialog, so changes made to the list while it was open are not overwritten
  // by an older copy.
  const auto& now = scope_.read(carReadingPrefsProvider).quickReplies;
  car().setQuickReplies(index ? carQuickRepliesUpdated(now, *index, trimmed) : carQuickRepliesAdded(now, trimmed));
}

// Switches the button between its label and the spinner. It is called in pairs around a GPS match,
// and gpsBusy_ keeps a second match from starting.
void SettingsCarScreen::setGpsBusy(bool busy) {
  gpsBusy_ = busy;
  gps_->set_sensitive(!busy);
  gpsLabel_->set_visible(!busy);
  gpsSpinner_->set_visible(busy);
  if (busy) gpsSpinner_->start();
  else gpsSpinner_->stop();
}

// Asks the location source for one fix and stores an offset computed from its altitude. A missing
// source, an error, a timeout and an altitude that is not finite all end in the same "could not
// read" notice, with the old offset kept.
platform::Task<void> SettingsCarScreen::matchSeaLevelFromGps() {
  // Checked here as well as through the disabled button, so a direct call during a running match
  // does nothing.
  if (gpsBusy_) co_return;
  setGpsBusy(true);
  const bool hu = hu_;
  bool updated = false;
  try {
    auto source = scope_.read(deviceLocationSourceProvider);
    if (source) {
      // The location service may never answer: the match gives up after a while.
      auto result = std::make_shared<platform::Completer<PositionFix>>();
      auto fix = result->task();
      // The source and the completer are passed as parameters, not captured: parameters are kept
      // in the coroutine frame, while captures would vanish with this temporary lambda at the end
      // of the statement. The shared pointers also keep both alive for an answer that arrives
      // after the page has stopped waiting.
      [](std::shared_ptr<DeviceLocationSource> s, std::shared_ptr<platform::Completer<PositionFix>> r) -> platform::Task<void> {
        try {
          auto asking = s->currentFix();
          r->complete(co_await std::move(asking));
        } catch (const std::exception& e) {
          r->fail(std::make_exception_ptr(std::runtime_error(e.what())));
        }
      }(source, result).detach();
      // The timer and the lookup above settle the same completer, so the wait below ends even when
      // no position comes.
      auto limit = platform::Timer::once(kGpsLimit, [result] {
        result->fail(std::make_exception_ptr(std::runtime_error("no position in time")));
      });
      const PositionFix got = co_await platform::guarded(life_, std::move(fix));
      // A fix can come without a usable altitude; NaN or infinity must not be turned into an
      // offset.
      if (std::isfinite(got.altitude)) {
        car().setAltitudeOffsetMeters(carAltitudeOffsetForSeaLevel(got.altitude));
        updated = true;
      }
    }
  } catch (const platform::OwnerGone&) {
    // Passed on and not handled, because the notice and setGpsBusy() below use the page, which no
    // longer exists in this case.
    throw;
  } catch (const std::exception& e) {
    g_debug("CarReadingPrefs GPS altitude failed: %s", e.what());
  }
  showAppNotice(this, updated ? tr(hu, "Calibration updated from GPS", "Kalibráció frissítve GPS alapján")
                              : tr(hu, "Could not read GPS altitude", "Nem sikerült GPS-magasságot olvasni"),
                AppNoticeKind::info);
  // Reached after success and after the failures caught above, so the button comes back and the
  // user can try again.
  setGpsBusy(false);
}

}  // namespace vantrel
