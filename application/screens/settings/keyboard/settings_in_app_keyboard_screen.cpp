/*
 * Builds the page that edits the in-app keyboard's preferences, and the short summary text that
 * names the chosen keyboard. Data runs in a loop: a control's callback writes to a preference's
 * notifier, the watch on that preference calls refresh(), and refresh() reads the stored values
 * back into the controls. The page therefore keeps no copy of a setting, and a change made
 * elsewhere shows up the same way. The chosen source steers the rest: with the system keyboard,
 * the controls that concern only the built-in one are disabled. The constructor must create the
 * controls before it watches or refreshes.
 */
#include "application/screens/settings/keyboard/settings_in_app_keyboard_screen.h"

#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/keyboard/key_border_swatch.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"

namespace vantrel {

namespace {

// Used only to paint the gray swatch. What gets stored is the enum value, not this number.
constexpr unsigned kBorderGray = 0xFF9E9EA3;

// Returns one of the two pointers without copying, so a caller that wants to join texts has to
// make a std::string first.
const char* pick(bool hu, const char* en, const char* hungarian) { return hu ? hungarian : en; }

// Looks the notifier up in the app's container at each call, so the callbacks need not hold a
// reference to one.
template <class N>
N& notifier(const platform::state::NotifierProvider<N>& p) {
  return platform::state::notifierOf(appProviderContainer(), p);
}

// A picker inside a card, under its leading row.
Gtk::Widget& padded(Gtk::Widget& w) {
  w.set_margin_start(14);
  w.set_margin_end(14);
  w.set_margin_bottom(14);
  return w;
}

Gtk::Label* smallBoldLabel(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class("settings-small-label");
  label->set_xalign(0);
  return label;
}

}  // namespace

// The layout is named only for the built-in keyboard: vantrel with azerty in English gives
// "Vantrel Keyboard · AZERTY", while system with azerty gives just "System keyboard". A layout
// other than azerty is shown as QWERTY.
std::string inAppKeyboardSettingsSummary(InAppKeyboardSource source, InAppKeyboardLayout layout, bool hu) {
  if (source == InAppKeyboardSource::system) return pick(hu, "System keyboard", "Rendszerbillentyűzet");
  return std::string(pick(hu, "Vantrel Keyboard", "Vantrel-billentyűzet")) + " · " +
         (layout == InAppKeyboardLayout::azerty ? "AZERTY" : "QWERTY");
}

// The values handed to the pickers and switches below, such as purple or normal, are only starting
// points. The refresh() at the end replaces them with the stored preferences before the
// constructor returns.
SettingsInAppKeyboardScreen::SettingsInAppKeyboardScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name(std::string(kPageType));
  const bool hu = AppLocalizations::of().isHungarian();
  const bool armed = UbuntuTouchSystemKeyboard::isArmed();

  // The building helpers capture locals by reference, so they must not outlive the constructor.
  // Callbacks handed to widgets do outlive it, which is why they capture this, a copied value or a
  // provider instead.
  auto section = [&](const char* title, SettingsCard& card) {
    list_.pack_start(*Gtk::make_managed<SettingsSection>(title, card), Gtk::PACK_SHRINK);
  };
  auto leadRow = [&](SettingsCard& card, const char* icon, const char* key, const char* title, const char* subtitle) {
    card.addRow(*Gtk::make_managed<SettingsListTile>(*settingsPastelIcon(icon, key), *settingsTileTitle(title),
                                                     std::string(subtitle)));
  };

  // 1. Keyboard source.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    leadRow(*card, "input-keyboard-symbolic", "KbSource", pick(hu, "Keyboard source", "Billentyűzet forrása"),
            pick(hu, "Type with the device's system keyboard or with Vantrel's own built-in keyboard.",
                 "Gépelj az eszköz rendszerbillentyűzetével vagy a Vantrel saját beépített billentyűzetével."));
    // The last field of the system option carries its availability, so it starts disabled when
    // armed is false. refresh() works the availability out again for both options.
    source_ = Gtk::make_managed<SettingsChoicePicker<InAppKeyboardSource>>(
        std::vector<SettingsChoice<InAppKeyboardSource>>{
            {InAppKeyboardSource::system, pick(hu, "System keyboard", "Rendszerbillentyűzet"), "input-keyboard-symbolic", armed},
            {InAppKeyboardSource::vantrel, pick(hu, "Vantrel Keyboard", "Vantrel-billentyűzet"), "input-keyboard-symbolic"}},
        InAppKeyboardSource::vantrel, [](const InAppKeyboardSource& v) {
          // Not armed: the system keyboard cannot serve, so choosing it is ignored.
          if (v == InAppKeyboardSource::system && !UbuntuTouchSystemKeyboard::isArmed()) return;
          // The task is detached, so the tap returns without waiting for the setter. The picker
          // catches up when the watched preference changes.
          notifier(inAppKeyboardSourceProvider).setSource(v).detach();
        });
    card->addRow(padded(*source_));
    unarmedNote_.set_text(pick(hu, "Unavailable in this installation; Vantrel Keyboard will be used",
                               "Ebben a telepítésben nem érhető el; a Vantrel-billentyűzet lesz használva"));
    unarmedNote_.get_style_context()->add_class("settings-note");
    unarmedNote_.set_xalign(0);
    unarmedNote_.set_line_wrap(true);
    // Keeps the label's natural width small, so the long sentence wraps to the width the card
    // offers instead of asking for one long line.
    unarmedNote_.set_max_width_chars(1);
    // Without this, the show_all() at the end of the constructor would reveal the note even when
    // the system keyboard is armed.
    unarmedNote_.set_no_show_all(true);
    unarmedNote_.set_visible(!armed);
    card->addRow(padded(unarmedNote_));
    section(pick(hu, "Keyboard source", "Billentyűzet forrása"), *card);
  }
  // 2. Appearance.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    leadRow(*card, "applications-graphics-symbolic", "KbAppearance", pick(hu, "Appearance", "Megjelenés"),
            pick(hu, "Choose the keyboard background. Keys keep strong contrast in every style.",
                 "Válaszd ki a billentyűzet hátterét. A gombok minden stílusban jól olvashatók maradnak."));
    appearance_ = Gtk::make_managed<SettingsChoicePicker<InAppKeyboardAppearance>>(
        std::vector<SettingsChoice<InAppKeyboardAppearance>>{
            {InAppKeyboardAppearance::purple, pick(hu, "Purple", "Lila"), "color-select-symbolic"},
            {InAppKeyboardAppearance::white, pick(hu, "White", "Fehér"), "color-select-symbolic"},
            {InAppKeyboardAppearance::gray, pick(hu, "Gray", "Szürke"), "color-select-symbolic"},
            {InAppKeyboardAppearance::seeThrough, pick(hu, "Transparent", "Átlátszó"), "color-select-symbolic"},
            {InAppKeyboardAppearance::frostedWhite, pick(hu, "Frosted white", "Deres fehér"), "color-select-symbolic"}},
        InAppKeyboardAppearance::purple, [this](const InAppKeyboardAppearance& v) {
          // Backs up the disabled state set by refresh(): while the system keyboard is chosen, a
          // pick that still arrives here writes nothing. The size, response, border width and
          // border colour callbacks have the same check.
          if (builtInChosen()) notifier(inAppKeyboardAppearanceProvider).setAppearance(v).detach();
        });
    card->addRow(padded(*appearance_));
    section(pick(hu, "Appearance", "Megjelenés"), *card);
  }
  // 3. Keyboard size.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    leadRow(*card, "zoom-in-symbolic", "KbSize", pick(hu, "Keyboard size", "Billentyűzet mérete"),
            pick(hu, "How tall the keys are — Mini Round also uses circular keys",
                 "Mennyire magasak a gombok — a Mini kerek kör alakú gombokat használ"));
    size_ = Gtk::make_managed<SettingsChoicePicker<InAppKeyboardSize>>(
        std::vector<SettingsChoice<InAppKeyboardSize>>{
            {InAppKeyboardSize::normal, pick(hu, "Normal", "Normál"), "view-grid-symbolic"},
            {InAppKeyboardSize::compact, pick(hu, "Compact", "Kompakt"), "view-grid-symbolic"},
            {InAppKeyboardSize::mini, "Mini", "view-grid-symbolic"},
            {InAppKeyboardSize::miniRound, pick(hu, "Mini Round", "Mini kerek"), "view-app-grid-symbolic"}},
        InAppKeyboardSize::normal, [this](const InAppKeyboardSize& v) {
          if (builtInChosen()) notifier(inAppKeyboardSizeProvider).setSize(v).detach();
        });
    card->addRow(padded(*size_));
    section(pick(hu, "Keyboard size", "Billentyűzet mérete"), *card);
  }
  // 4. Layout (both keyboards' fields follow it, so it is always enabled).
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    leadRow(*card, "input-keyboard-symbolic", "KbLayout", pick(hu, "Layout", "Elrendezés"),
            pick(hu, "Choose the letter order used by the Vantrel keyboard.",
                 "Válaszd ki a Vantrel-billentyűzet betűsorrendjét."));
    // Unlike its neighbours, this picker has no source check in its callback and gets no
    // setEnabled() call in refresh(). Making the layout depend on the source would need both.
    layout_ = Gtk::make_managed<SettingsChoicePicker<InAppKeyboardLayout>>(
        std::vector<SettingsChoice<InAppKeyboardLayout>>{
            {InAppKeyboardLayout::qwerty, "QWERTY", "format-justify-left-symbolic"},
            {InAppKeyboardLayout::azerty, "AZERTY", "format-justify-left-symbolic"}},
        InAppKeyboardLayout::qwerty,
        [](const InAppKeyboardLayout& v) { notifier(inAppKeyboardLayoutProvider).setLayout(v).detach(); });
    card->addRow(padded(*layout_));
    section(pick(hu, "Layout", "Elrendezés"), *card);
  }
  // 5. Key borders.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    // Created switched off; refresh() loads the stored state and shows or hides the divider and
    // the controls below to match.
    border_ = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("view-app-grid-symbolic", "KbBorder"), *settingsTileTitle(pick(hu, "Key borders", "Gombkeretek")),
        std::string(pick(hu, "Add a 0.5 or 1 px white, gray, or black outline around every key",
                         "0,5 vagy 1 képpontos fehér, szürke vagy fekete keret minden gomb körül")),
        false, [](bool on) { notifier(inAppKeyboardBorderSettingsProvider).setEnabled(on).detach(); });
    card->addRow(*border_);
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    // Keeps the page's show_all() from revealing the divider while borders are off. Its visibility
    // is left to refresh(), as is that of borderControls_.
    divider->set_no_show_all(true);
    borderDivider_ = divider;
    card->addRow(*divider);
    borderControls_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    borderControls_->set_no_show_all(true);
    borderControls_->set_margin_top(12);
    borderControls_->pack_start(*smallBoldLabel(pick(hu, "Thickness", "Vastagság")), Gtk::PACK_SHRINK);
    // The picker offers exactly these two numbers, so refresh() passes the stored width through
    // snapInAppKeyboardBorderWidth() before setting it.
    borderWidth_ = Gtk::make_managed<SettingsChoicePicker<double>>(
        std::vector<SettingsChoice<double>>{{0.5, pick(hu, "0.5 px", "0,5 px"), "format-text-bold-symbolic"},
                                            {1.0, "1 px", "format-text-bold-symbolic"}},
        0.5, [this](const double& w) {
          if (builtInChosen()) notifier(inAppKeyboardBorderSettingsProvider).setWidth(w).detach();
        });
    borderControls_->pack_start(*borderWidth_, Gtk::PACK_SHRINK);
    borderControls_->pack_start(*smallBoldLabel(pick(hu, "Color", "Szín")), Gtk::PACK_SHRINK);
    swatchRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // The table's order is the order on screen, from left to right. Each entry holds the value to
    // store, the caption and the paint colour.
    const std::tuple<InAppKeyboardBorderColor, const char*, unsigned> colours[] = {
        {InAppKeyboardBorderColor::white, pick(hu, "White", "Fehér"), 0xFFFFFFFF},
        {InAppKeyboardBorderColor::gray, pick(hu, "Gray", "Szürke"), kBorderGray},
        {InAppKeyboardBorderColor::black, pick(hu, "Black", "Fekete"), 0xFF000000}};
    for (const auto& [colour, label, argb] : colours) {
      // The colour is copied under its own name because C++17 does not let a lambda capture a
      // structured binding directly. The copy also stays valid after the loop moves on.
      auto* swatch = Gtk::make_managed<KeyBorderSwatch>(colour, label, argb, [this, colour = colour] {
        if (builtInChosen()) notifier(inAppKeyboardBorderSettingsProvider).setColor(colour).detach();
      });
      // A plain pointer for refresh() to loop over. The swatch is a managed widget, so its
      // container owns it and nothing here may delete it.
      swatches_.push_back(swatch);
      swatchRow_->pack_start(*swatch, Gtk::PACK_SHRINK);
    }
    borderControls_->pack_start(*swatchRow_, Gtk::PACK_SHRINK);
    // The box itself stays out of show_all(); its content is shown with it.
    borderControls_->foreach([](Gtk::Widget& w) { w.show_all(); });
    card->addRow(padded(*borderControls_));
    section(pick(hu, "Key borders", "Gombkeretek"), *card);
  }
  // 6. Feedback.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    // The order of the calls below fixes each switch's index in feedback_: haptics 0, capitals 1,
    // return to letters 2, number hints 3, xD key 4. refresh() relies on it for the flags array
    // and for the i == 1 test, so adding or moving a row means changing both places.
    auto addFlag = [&](const char* icon, const char* key, const char* title, std::string subtitle, auto& provider) {
      // feedback_ is still empty for the first row, so no divider is put above it; the five rows
      // get four.
      if (!feedback_.empty()) card->addDivider();
      // The stored callback refers to the provider itself, not to a copy, so only providers that
      // outlive the page may be passed in.
      auto* tile = Gtk::make_managed<SettingsSwitchTile>(*settingsPastelIcon(icon, key), *settingsTileTitle(title),
                                                         std::move(subtitle), false, [&provider](bool on) {
                                                           notifier(provider).setEnabled(on).detach();
                                                         });
      feedback_.push_back(tile);
      card->addRow(*tile);
    };
    addFlag("audio-volume-high-symbolic", "KbHaptics", pick(hu, "Key haptics", "Billentyűrezgés"),
            pick(hu, "Vibrate lightly when a Vantrel keyboard key is pressed",
                 "Enyhe rezgés a Vantrel-billentyűzet gombjainak megnyomásakor"),
            inAppKeyboardHapticsProvider);
    addFlag("insert-text-symbolic", "KbAutoCap", pick(hu, "Capitalize first letter", "Nagy kezdőbetű"),
            pick(hu, "Start each sentence with a capital letter", "Mondatok nagy kezdőbetűvel"),
            inAppKeyboardAutoCapitalizeProvider);
    addFlag("font-x-generic-symbolic", "KbReturnLetters", pick(hu, "Return to letters", "Vissza a betűkhöz"),
            hu ? std::string("@ \" ' - ; ! ? # ~ és hasonló jelek után visszavált ABC-re")
               : std::string("After @ \" ' - ; ! ? # ~ and similar symbols, switch back to ABC"),
            inAppKeyboardReturnToLettersAfterSymbolProvider);
    addFlag("format-text-italic-symbolic", "KbDigitHints", pick(hu, "Number hints", "Számjelzések"),
            pick(hu, "Show 1–0 in the corner of the top letter row", "1–0 a felső betűsor sarkában"),
            inAppKeyboardDigitHintsProvider);
    addFlag("face-smile-symbolic", "KbXdKey", pick(hu, "xD key", "xD gomb"),
            pick(hu, "Long-press for quick xD — empty chat sends it; otherwise inserts with a leading space when needed",
                 "Hosszan nyomva gyors xD — üres csevegésnél elküldi; különben beszúrja, szükség esetén szóközzel előtte"),
            inAppKeyboardXdKeyProvider);
    section(pick(hu, "Feedback", "Visszajelzés"), *card);
  }
  // 7. Key response.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    leadRow(*card, "power-profile-performance-symbolic", "KbSpeed", pick(hu, "Key response", "Billentyűválasz"),
            pick(hu, "When a key press counts: Normal is the current timing, on release; the faster modes register it earlier.",
                 "Mikor számít a gombnyomás: a Normál a mostani időzítés, elengedéskor; a gyorsabb módok korábban érzékelik."));
    speed_ = Gtk::make_managed<SettingsChoicePicker<InAppKeyboardResponseSpeed>>(
        std::vector<SettingsChoice<InAppKeyboardResponseSpeed>>{
            {InAppKeyboardResponseSpeed::normal, pick(hu, "Normal", "Normál"), "media-playback-start-symbolic"},
            {InAppKeyboardResponseSpeed::fast, pick(hu, "Fast", "Gyors"), "media-playback-start-symbolic"},
            {InAppKeyboardResponseSpeed::fastest, pick(hu, "Fastest", "Leggyorsabb"), "media-playback-start-symbolic"}},
        InAppKeyboardResponseSpeed::normal, [this](const InAppKeyboardResponseSpeed& v) {
          if (builtInChosen()) notifier(inAppKeyboardResponseSpeedProvider).setSpeed(v).detach();
        });
    card->addRow(padded(*speed_));
    section(pick(hu, "Key response", "Billentyűválasz"), *card);
  }

  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(8);
  list_.set_margin_bottom(24);
  // The page scrolls only up and down; its width has to fit the window, which is why the longer
  // texts must be able to wrap.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(pick(hu, "Keyboard", "Billentyűzet"), scroller_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  // Passes over the unarmed note, the border divider and borderControls_, which opted out above
  // and have their visibility set explicitly.
  show_all();

  // Every control follows its preference; any change refreshes the whole page in place.
  auto onAny = [this](const auto&) { refresh(); };
  // The handler ignores the value it is given, because refresh() reads the preferences again; that
  // lets one generic lambda serve providers of different types. A new preference needs a watch
  // here and its own lines in refresh().
  scope_.watch(inAppKeyboardSourceProvider, onAny);
  scope_.watch(inAppKeyboardLayoutProvider, onAny);
  scope_.watch(inAppKeyboardAppearanceProvider, onAny);
  scope_.watch(inAppKeyboardSizeProvider, onAny);
  scope_.watch(inAppKeyboardResponseSpeedProvider, onAny);
  scope_.watch(inAppKeyboardHapticsProvider, onAny);
  scope_.watch(inAppKeyboardAutoCapitalizeProvider, onAny);
  scope_.watch(inAppKeyboardReturnToLettersAfterSymbolProvider, onAny);
  scope_.watch(inAppKeyboardDigitHintsProvider, onAny);
  scope_.watch(inAppKeyboardXdKeyProvider, onAny);
  scope_.watch(inAppKeyboardBorderSettingsProvider, onAny);
  // Fills the controls with the stored values. refresh() uses the control pointers without null
  // checks, so it can run only once every card above has been built.
  refresh();
}

SettingsInAppKeyboardScreen::~SettingsInAppKeyboardScreen() = default;

// Reads the preference at each call instead of keeping a flag, so a callback goes by the source
// chosen at the moment of the tap.
bool SettingsInAppKeyboardScreen::builtInChosen() const {
  return appProviderContainer().read(inAppKeyboardSourceProvider) == InAppKeyboardSource::vantrel;
}

// Reports the box's own visible flag, which refresh() sets from the border switch. It does not
// tell whether the page is on screen.
bool SettingsInAppKeyboardScreen::showsBorderControls() const { return borderControls_->get_visible(); }

// Copies preferences into controls and calls no setter on a notifier, so it can be run again at
// any time with the same result. It updates the existing widgets and does not rebuild the cards.
void SettingsInAppKeyboardScreen::refresh() {
  auto& c = appProviderContainer();
  const bool builtIn = builtInChosen();
  const bool armed = UbuntuTouchSystemKeyboard::isArmed();
  source_->setValue(c.read(inAppKeyboardSourceProvider));
  // Asked per option: with armed false, system gives false and vantrel gives true, so one choice
  // is left. armed is captured by value because a reference to this local would dangle if the
  // picker kept the function.
  source_->setEnabled([armed](const InAppKeyboardSource& v) { return v == InAppKeyboardSource::vantrel || armed; });
  // One answer for every option of a picker. The auto parameter lets the same lambda serve the
  // enum pickers and the width picker with its doubles.
  const auto allIf = [builtIn](const auto&) { return builtIn; };
  appearance_->setValue(c.read(inAppKeyboardAppearanceProvider));
  appearance_->setEnabled(allIf);
  size_->setValue(c.read(inAppKeyboardSizeProvider));
  size_->setEnabled(allIf);
  layout_->setValue(c.read(inAppKeyboardLayoutProvider));
  speed_->setValue(c.read(inAppKeyboardResponseSpeedProvider));
  speed_->setEnabled(allIf);

  const auto border = c.read(inAppKeyboardBorderSettingsProvider);
  border_->setValue(border.enabled);
  border_->setEnabled(builtIn);
  // Visibility follows the border switch alone, not the source. With borders on and the system
  // keyboard chosen, the divider and controls stay visible but disabled.
  borderDivider_->set_visible(border.enabled);
  borderControls_->set_visible(border.enabled);
  borderWidth_->setValue(snapInAppKeyboardBorderWidth(border.width));
  borderWidth_->setEnabled(allIf);
  for (auto* swatch : swatches_) {
    // This comparison, not the tap, moves the ring and check. The three swatches have different
    // colours, so no two can be selected together.
    swatch->setSelected(swatch->color() == border.color);
    swatch->setEnabled(builtIn);
  }
  // A swatch's setEnabled() only stops taps and changes nothing in its drawing, so the whole row
  // is faded here to show the disabled state.
  swatchRow_->set_opacity(builtIn ? 1.0 : 0.45);

  // Same order as the addFlag() calls in the constructor. The loop below runs to feedback_.size(),
  // so this array needs at least one entry per switch, or it would be read past its end.
  const bool flags[] = {c.read(inAppKeyboardHapticsProvider), c.read(inAppKeyboardAutoCapitalizeProvider),
                        c.read(inAppKeyboardReturnToLettersAfterSymbolProvider), c.read(inAppKeyboardDigitHintsProvider),
                        c.read(inAppKeyboardXdKeyProvider)};
  for (std::size_t i = 0; i < feedback_.size(); ++i) {
    feedback_[i]->setValue(flags[i]);
    // Capitals also shape the composer's field under the system keyboard, so it stays enabled.
    feedback_[i]->setEnabled(i == 1 || builtIn);
  }
}

}  // namespace vantrel
