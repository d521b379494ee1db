/*
 * Builds the appearance page section by section, each add method making its rows and passing them
 * to addSection. Switches, pickers and font sliders share one loop: the user's change goes to a
 * provider's notifier, and a watch on that provider puts the value back into the control. A change
 * made elsewhere therefore shows here too, and the controls hold no settings of their own. The
 * switch rows are also kept in switches_ by key, for lookups and for rows that depend on another.
 * Texts are picked once, at build time, by the `hu` flag.
 */
#include "application/screens/settings/pages/settings_app_style_screen.h"

#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/home/home_prefs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/session_position.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/keyboard/keyboard_shortcuts_screen.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_slider.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/pages/bubble_font_preview.h"
#include "application/widgets/weather_location/weather_location_card.h"

namespace vantrel {

namespace {

// Returns an owned string, so a label or callback that keeps the text does not depend on the
// arguments.
std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

using platform::state::notifierOf;

// One on/off row of a chat preference: its subtitle names what the current value does.
struct ChatSwitch {
  // Serves twice: as the row's key in switches_ and as the key given to settingsPastelIcon.
  const char* key;
  const char* icon;
  // Set for YouTube, Instagram and TikTok; the other rows pass an empty optional on to
  // settingsPastelIcon.
  std::optional<unsigned> iconColor;
  const char* en;
  const char* hu;
  // One of the four subtitles shows at a time: on in Hungarian takes onHu, off in English takes
  // offEn.
  const char* onEn;
  const char* onHu;
  const char* offEn;
  const char* offHu;
};

}  // namespace

// The sections are added in the order of these calls. show_all comes after them because it reaches
// only the widgets that are already in the page.
SettingsAppStyleScreen::SettingsAppStyleScreen()
    : SettingsPageFrame(std::string(kPageType),
                        AppLocalizations::of().isHungarian() ? "Megjelenés és viselkedés" : "Look & behaviour"),
      scope_(appProviderContainer()) {
  const bool hu = AppLocalizations::of().isHungarian();
  addThemeSection(hu);
  addHomeSection(hu);
  addBubbleTextSection(hu);
  addChatsSection(hu);
  addBehaviourSection(hu);
  addExtrasAndShortcuts(hu);
  show_all();
}

void SettingsAppStyleScreen::addHomeSection(bool hu) {
  // `c` refers to the container and not to a local object, so the callbacks that capture it by
  // reference can still use it after this method returns.
  auto& c = appProviderContainer();
  auto* decor = Gtk::make_managed<SettingsSwitchTile>(
      *settingsPastelIcon("weather-fog-symbolic", "HomeAmbient"),
      *settingsTileTitle(tr(hu, "Home background decorations", "Kezdőlap háttérdísz")),
      tr(hu, "Soft pastel glows behind chats. Off is plain white.",
         "Lágy pasztell fények a beszélgetések mögött. Kikapcsolva sima fehér."),
      scope_.read(homeAmbientDecorEnabledProvider),
      [&c](bool v) { notifierOf(c, homeAmbientDecorEnabledProvider).setEnabled(v); });
  // Completes the loop for the switch. The row springs back to its stored value after asking, so
  // without this watch it would never show the new setting.
  scope_.watch(homeAmbientDecorEnabledProvider, [decor](bool v) { decor->setValue(v); });
  switches_["HomeAmbient"] = decor;

  // The greeting's size: its subtitle names the current choice.
  const std::vector<SettingsChoice<HomeGreetingMode>> modes{
      {HomeGreetingMode::normal, tr(hu, "Default", "Alap"), "zoom-in-symbolic"},
      {HomeGreetingMode::small, tr(hu, "Small", "Kicsi"), "zoom-out-symbolic"},
      {HomeGreetingMode::compact, tr(hu, "Compact", "Kompakt"), "view-list-symbolic"},
      {HomeGreetingMode::hidden, tr(hu, "Hidden", "Rejtett"), "view-conceal-symbolic"}};
  // Takes `hu` and `modes` by copy, because the watch below keeps this lambda after the local list
  // is gone. In English the small mode gives the sentence followed by " (Small)". A mode missing
  // from the list would leave the brackets empty, so a new mode belongs in the list too.
  auto subtitleFor = [hu, modes](HomeGreetingMode m) {
    std::string label;
    for (const auto& choice : modes)
      if (choice.value == m) label = choice.label;
    return tr(hu, "Size of the date, greeting, name, and weather on Home",
              "A dátum, üdvözlés, név és időjárás mérete a kezdőlapon") +
           std::string(" (") + label + ")";
  };
  // The row and its picker share a box and so enter the section as one item.
  auto* greeting = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  // Has no tap callback: the row describes the picker below it and does nothing when clicked.
  greetingTile_ = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("face-smile-symbolic", "HomeGreeting"),
      *settingsTileTitle(tr(hu, "Greeting and weather", "Üdvözlés és időjárás")),
      subtitleFor(scope_.read(homeGreetingModeProvider)));
  greeting->pack_start(*greetingTile_, Gtk::PACK_SHRINK);
  // Starts with the provider's mode, then reports each choice to setMode.
  greeting_ = Gtk::make_managed<SettingsChoicePicker<HomeGreetingMode>>(
      modes, scope_.read(homeGreetingModeProvider),
      [&c](const HomeGreetingMode& m) { notifierOf(c, homeGreetingModeProvider).setMode(m); });
  greeting_->set_margin_start(16);
  greeting_->set_margin_end(16);
  greeting_->set_margin_bottom(12);
  greeting->pack_start(*greeting_, Gtk::PACK_SHRINK);
  // Sets the picker and the subtitle from the same value, so the two cannot name different modes.
  scope_.watch(homeGreetingModeProvider, [this, subtitleFor](HomeGreetingMode m) {
    greeting_->setValue(m);
    // The label is there because the tile was built with a subtitle, so no null test is needed.
    greetingTile_->subtitleLabel()->set_text(subtitleFor(m));
  });

  // Gets the container itself; this page adds no watch for the card.
  weather_ = Gtk::make_managed<WeatherLocationCard>(c);

  // The setting is about hiding: on means that the card is absent from Home, and `v` goes to
  // setHidden without being inverted.
  auto* groupCard = Gtk::make_managed<SettingsSwitchTile>(
      *settingsPastelIcon("contact-new-symbolic", "HideGroupChat"),
      *settingsTileTitle(tr(hu, "Hide Start group chat card", "Csoportos beszélgetés kártya elrejtése")),
      tr(hu, "Remove the card from Home; start a group from Settings instead",
         "Eltávolítja a kártyát a kezdőlapról; a csoportot a Beállításokból indíthatod"),
      scope_.read(hideGroupChatCardOnHomeProvider),
      [&c](bool v) { notifierOf(c, hideGroupChatCardOnHomeProvider).setHidden(v); });
  scope_.watch(hideGroupChatCardOnHomeProvider, [groupCard](bool v) { groupCard->setValue(v); });
  switches_["HideGroupChat"] = groupCard;
  addSection(tr(hu, "Home screen", "Kezdőképernyő"), {decor, greeting, weather_, groupCard});
}

// The row is a caption without a tap; the picker under it sets the mode.
void SettingsAppStyleScreen::addThemeSection(bool hu) {
  auto* row = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("weather-clear-night-symbolic", "AppTheme"), *settingsTileTitle(tr(hu, "Theme", "Téma")),
      tr(hu, "Light, dark, or as the desktop is set", "Világos, sötét vagy az asztal beállítása szerint"));
  theme_ = Gtk::make_managed<SettingsChoicePicker<AppThemeMode>>(
      std::vector<SettingsChoice<AppThemeMode>>{
          {AppThemeMode::light, tr(hu, "Light", "Világos"), "weather-clear-symbolic"},
          {AppThemeMode::system, tr(hu, "System", "Rendszer"), "computer-symbolic"},
          {AppThemeMode::dark, tr(hu, "Dark", "Sötét"), "weather-clear-night-symbolic"}},
      scope_.read(appThemeModeProvider),
      [](const AppThemeMode& m) { notifierOf(appProviderContainer(), appThemeModeProvider).setMode(m); });
  theme_->set_margin_start(16);
  theme_->set_margin_end(16);
  theme_->set_margin_bottom(12);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->pack_start(*row, Gtk::PACK_SHRINK);
  box->pack_start(*theme_, Gtk::PACK_SHRINK);
  addSection(tr(hu, "Theme", "Téma"), {box});
  // The callback reaches the picker through theme_, which therefore has to be assigned before the
  // watch starts.
  scope_.watch(appThemeModeProvider, [this](AppThemeMode m) { theme_->setValue(m); });
}

// Makes the preview and both sliders first, then connects the signals and watches, and fills
// everything in with syncFonts at the end. Keep that order: syncFonts uses the preview, both
// sliders and both value labels without null tests.
void SettingsAppStyleScreen::addBubbleTextSection(bool hu) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* intro = Gtk::make_managed<Gtk::Label>(
      tr(hu, "Font size and thickness for chat messages", "Betűméret és vastagság a csevegés üzeneteihez"));
  intro->get_style_context()->add_class("settings-tile-subtitle");
  intro->set_xalign(0);
  intro->set_margin_start(16);
  intro->set_margin_top(12);
  intro->set_margin_bottom(10);
  box->pack_start(*intro, Gtk::PACK_SHRINK);
  preview_ = Gtk::make_managed<BubbleFontPreview>(tr(hu, "Looks great!", "Szuper!"),
                                                  tr(hu, "Hey — how does this look?", "Szia — milyen így?"));
  preview_->set_margin_start(16);
  preview_->set_margin_end(16);
  preview_->set_margin_bottom(12);
  box->pack_start(*preview_, Gtk::PACK_SHRINK);

  // Adds a separator, a line with the title and a value label, and the slider below it. `scale`
  // and `value` refer to the caller's members, which are assigned here. Until syncFonts runs, the
  // label is empty and the slider stands at `lo`.
  auto addSlider = [&](const std::string& title, double lo, double hi, double step, Gtk::Scale*& scale,
                       Gtk::Label*& value) {
    box->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->set_margin_start(16);
    line->set_margin_end(16);
    line->set_margin_top(12);
    line->pack_start(*settingsTileTitle(title), Gtk::PACK_EXPAND_WIDGET);
    value = Gtk::make_managed<Gtk::Label>();
    value->get_style_context()->add_class("settings-small-label");
    line->pack_end(*value, Gtk::PACK_SHRINK);
    box->pack_start(*line, Gtk::PACK_SHRINK);
    // A SettingsSlider rather than a plain scale, so that the wheel scrolls the page unless the
    // slider has the focus.
    scale = Gtk::make_managed<SettingsSlider>(lo, hi, step);
    scale->set_margin_start(12);
    scale->set_margin_end(12);
    box->pack_start(*scale, Gtk::PACK_SHRINK);
  };
  addSlider(tr(hu, "Font size", "Betűméret"), 12, 22, 1, fontSize_, fontSizeValue_);
  addSlider(tr(hu, "Font thickness", "Betűvastagság"), 300, 700, 100, fontWeight_, fontWeightValue_);
  box->set_margin_bottom(8);
  // Connected while the slider still stands at its lower end, which is harmless: the signal comes
  // with a change of value, and the first change is made by syncFonts under its flag.
  fontSize_->signal_value_changed().connect([this] {
    // A move made by syncFonts is the provider's own value on its way in and must not be saved
    // again.
    if (syncingFonts_) return;
    notifierOf(appProviderContainer(), chatBubbleFontSizeProvider).setSize(fontSize_->get_value()).detach();
  });
  fontWeight_->signal_value_changed().connect([this] {
    if (syncingFonts_) return;
    // The slider's value is a double; rounding sends a whole number, so 399.6 would go out as 400.
    notifierOf(appProviderContainer(), chatBubbleFontWeightProvider)
        .setWeight(std::round(fontWeight_->get_value()))
        .detach();
  });
  addSection(tr(hu, "Bubble text", "Buborék szöveg"), {box});
  // Both watches ignore the value they are given and run the same sync, because the preview needs
  // size and weight together.
  scope_.watch(chatBubbleFontSizeProvider, [this](double) { syncFonts(); });
  scope_.watch(chatBubbleFontWeightProvider, [this](int) { syncFonts(); });
  // The first fill; the watches above bring later changes.
  syncFonts();
}

// Copies the two stored font settings into the sliders, the value labels and the preview. It reads
// both providers before it touches a widget, so everything on show comes from one pair of values.
void SettingsAppStyleScreen::syncFonts() {
  const double size = scope_.read(chatBubbleFontSizeProvider);
  const int weight = scope_.read(chatBubbleFontWeightProvider);
  // set_value raises the same signal as a drag by the user, and the flag keeps the two handlers
  // from writing. Without it a stored size of 30, which the slider limits to 22, would be saved as
  // 22 merely by opening the page.
  syncingFonts_ = true;
  fontSize_->set_value(size);
  fontWeight_->set_value(weight);
  syncingFonts_ = false;
  // The label shows a whole number: a size of 14.6 reads as 15, while the preview gets the exact
  // value.
  fontSizeValue_->set_text(std::to_string(static_cast<long>(std::lround(size))));
  fontWeightValue_->set_text(std::to_string(weight));
  // The preview expects a weight on Pango's scale, so the stored number goes through
  // chatBubbleFontWeightOf first.
  preview_->show(size, chatBubbleFontWeightOf(weight));
}

// Builds the switch rows from two parallel tables, one with texts and icons and one with providers
// and setters, joined by index. Each row watches its own provider, and the two rows that depend on
// link cards are tied to that setting at the end.
void SettingsAppStyleScreen::addChatsSection(bool hu) {
  auto& c = appProviderContainer();
  const ChatSwitch rows[] = {
      {"BubbleAnim", "media-playlist-shuffle-symbolic", std::nullopt, "Bubble animations", "Buborék animációk",
       "New messages slide in; deleted messages fade out", "Az új üzenetek becsúsznak; a töröltek eltűnnek",
       "Messages appear and disappear instantly", "Az üzenetek azonnal megjelennek és eltűnnek"},
      {"PageAnim", "go-next-symbolic", std::nullopt, "Page animations", "Oldalváltás animációk",
       "Screens slide or fade when you open them", "Az oldalak csúszva vagy elhalványulva nyílnak",
       "Screens switch instantly with no transition", "Az oldalak azonnal váltanak, animáció nélkül"},
      {"MediaThumb", "image-x-generic-symbolic", std::nullopt, "Compact media thumbnails in chat",
       "Kompakt médiabélyegképek a csevegésben", "Photos and videos use a narrower width in chat",
       "A fotók és videók keskenyebbek a csevegésben", "Photos and videos use a wider width in chat",
       "A fotók és videók szélesebbek a csevegésben"},
      {"ImageMosaic", "view-grid-symbolic", std::nullopt, "Group consecutive photos & videos",
       "Egymást követő fotók és videók csoportosítása",
       "Photos (up to 12) and videos (up to 3) sent together appear in an adaptive mosaic",
       "Az együtt küldött fotók (legfeljebb 12) és videók (legfeljebb 3) adaptív mozaikban jelennek meg",
       "Each photo or video appears as a separate message", "Minden fotó vagy videó külön üzenetként jelenik meg"},
      {"IMDb", "video-x-generic-symbolic", std::nullopt, "IMDb preview cards", "IMDb előnézet kártyák",
       "Show movie cards when someone shares an IMDb link", "Film kártyák megjelenítése IMDb link megosztásakor",
       "IMDb links appear as plain text only", "Az IMDb linkek egyszerű szövegként jelennek meg"},
      {"YouTube", "media-playback-start-symbolic", 0xFFFF0033u, "YouTube preview cards", "YouTube előnézet kártyák",
       "Show video cards when someone shares a YouTube link", "Videó kártyák megjelenítése YouTube link megosztásakor",
       "YouTube links appear as plain text only", "A YouTube linkek egyszerű szövegként jelennek meg"},
      {"Link", "insert-link-symbolic", std::nullopt, "Link preview cards", "Link előnézet kártyák",
       "Show rich cards when someone shares a website link", "Gazdag kártyák megjelenítése weboldal link megosztásakor",
       "Website links appear as plain text only", "A weboldal linkek egyszerű szövegként jelennek meg"},
      {"Instagram", "camera-photo-symbolic", 0xFFE1306Cu, "Instagram preview cards", "Instagram előnézet kártyák",
       "Show cards when someone shares an Instagram post or reel",
       "Kártyák megjelenítése Instagram poszt vagy reel megosztásakor", "Instagram links appear as plain text only",
       "Az Instagram linkek egyszerű szövegként jelennek meg"},
      {"TikTok", "audio-x-generic-symbolic", 0xFF010101u, "TikTok preview cards", "TikTok előnézet kártyák",
       "Show cards when someone shares a TikTok video", "Kártyák megjelenítése TikTok videó megosztásakor",
       "TikTok links appear as plain text only", "A TikTok linkek egyszerű szövegként jelennek meg"},
  };
  // The providers and setters, in the rows' order.
  struct Binding {
    // A pointer to the common base type lets providers with different notifiers stand in one
    // table.
    const platform::state::TypedProvider<bool>* provider;
    // Hides which setter a notifier has: most rows call setEnabled, the thumbnails row setCompact.
    std::function<void(bool)> set;
  };
  const Binding bindings[] = {
      {&chatBubbleAnimationsEnabledProvider,
       [&c](bool v) { notifierOf(c, chatBubbleAnimationsEnabledProvider).setEnabled(v).detach(); }},
      {&pageAnimationsEnabledProvider,
       [&c](bool v) { notifierOf(c, pageAnimationsEnabledProvider).setEnabled(v).detach(); }},
      {&compactChatMediaThumbnailsProvider,
       [&c](bool v) { notifierOf(c, compactChatMediaThumbnailsProvider).setCompact(v).detach(); }},
      {&groupConsecutiveChatImagesProvider,
       [&c](bool v) { notifierOf(c, groupConsecutiveChatImagesProvider).setEnabled(v).detach(); }},
      {&imdbPreviewsEnabledProvider, [&c](bool v) { notifierOf(c, imdbPreviewsEnabledProvider).setEnabled(v).detach(); }},
      {&youtubePreviewsEnabledProvider,
       [&c](bool v) { notifierOf(c, youtubePreviewsEnabledProvider).setEnabled(v).detach(); }},
      {&linkPreviewsEnabledProvider, [&c](bool v) { notifierOf(c, linkPreviewsEnabledProvider).setEnabled(v).detach(); }},
      {&instagramPreviewsEnabledProvider,
       [&c](bool v) { notifierOf(c, instagramPreviewsEnabledProvider).setEnabled(v).detach(); }},
      {&tiktokPreviewsEnabledProvider,
       [&c](bool v) { notifierOf(c, tiktokPreviewsEnabledProvider).setEnabled(v).detach(); }},
  };
  std::vector<Gtk::Widget*> widgets;
  // Runs to the length of `rows` and reads `bindings` at the same index. A row added to one table
  // needs its partner at the same place in the other, else a switch would drive the wrong setting
  // or the loop would read past the end.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // A copy, because the watch callback keeps it after the table is gone. It holds pointers to
    // string literals, which last as long as the program.
    const ChatSwitch r = rows[i];
    const auto* provider = bindings[i].provider;
    const bool value = scope_.read(*provider);
    // The tile starts with the subtitle for the present value, so position and text agree before
    // the first change.
    auto* tile = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon(r.icon, r.key, r.iconColor), *settingsTileTitle(tr(hu, r.en, r.hu)),
        value ? tr(hu, r.onEn, r.onHu) : tr(hu, r.offEn, r.offHu), value, bindings[i].set);
    switches_[r.key] = tile;
    widgets.push_back(tile);
    // A change updates the position and the sentence under it. When page animations go off in
    // English, the row reads "Screens switch instantly with no transition".
    scope_.watch(*provider, [tile, r, hu](bool v) {
      tile->setValue(v);
      if (tile->subtitleLabel()) tile->subtitleLabel()->set_text(v ? tr(hu, r.onEn, r.onHu) : tr(hu, r.offEn, r.offHu));
    });
  }
  // The Instagram and TikTok cards are kinds of link card: without link cards they cannot change.
  auto syncDependents = [this](bool links) {
    // Looks the rows up by key, so it has to run after the loop has filled switches_: the index
    // operator would insert a null pointer for a key that is not there. Only the sensitivity
    // changes; each row keeps its value and shows it greyed out.
    switches_["Instagram"]->setEnabled(links);
    switches_["TikTok"]->setEnabled(links);
  };
  scope_.watch(linkPreviewsEnabledProvider, syncDependents);
  // Applies the present state once; the watch above handles later changes.
  syncDependents(scope_.read(linkPreviewsEnabledProvider));
  addSection(tr(hu, "Chats", "Csevegések"), widgets);
}

// Collects the rows in a list first, because the layout choice is there only in some sessions
// while the two switches are added in each.
void SettingsAppStyleScreen::addBehaviourSection(bool hu) {
  auto& c = appProviderContainer();
  std::vector<Gtk::Widget*> widgets;
  // layout_ is assigned inside this branch and nowhere else in this method, and its watch starts
  // here too, so the callback never meets a missing picker.
  if (layoutPreferenceSettingVisible()) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->pack_start(*Gtk::make_managed<SettingsListTile>(
                        *settingsPastelIcon("computer-symbolic", "Layout"),
                        *settingsTileTitle(tr(hu, "Ubuntu Touch layout", "Ubuntu Touch elrendezés")),
                        tr(hu, "Auto picks mobile or desktop look from screen size; override if needed",
                           "Automatikus: mobil vagy asztali kinézet a képernyő méretétől; szükség esetén felülírható")),
                    Gtk::PACK_SHRINK);
    layout_ = Gtk::make_managed<SettingsChoicePicker<AppLayoutPreference>>(
        std::vector<SettingsChoice<AppLayoutPreference>>{
            {AppLayoutPreference::auto_, "Auto", "view-refresh-symbolic"},
            {AppLayoutPreference::mobile, tr(hu, "Mobile", "Mobil"), "phone-symbolic"},
            {AppLayoutPreference::desktop, tr(hu, "Desktop", "Asztali"), "computer-symbolic"}},
        scope_.read(appLayoutPreferenceProvider), [&c](const AppLayoutPreference& p) {
          // The choice is sent off without waiting; the picker is set again when the provider
          // reports the new preference.
          notifierOf(c, appLayoutPreferenceProvider).setPreference(p).detach();
        });
    layout_->set_margin_start(16);
    layout_->set_margin_end(16);
    layout_->set_margin_bottom(12);
    box->pack_start(*layout_, Gtk::PACK_SHRINK);
    scope_.watch(appLayoutPreferenceProvider, [this](AppLayoutPreference p) { layout_->setValue(p); });
    widgets.push_back(box);
  }
  // Makes one switch row with a fixed subtitle, unlike the chat rows, whose text follows the
  // value. The lambda captures by reference and is used only within this method; the watch
  // callback it leaves behind holds nothing but the tile pointer.
  auto addSwitch = [&](const char* key, const char* icon, const std::string& title, const std::string& subtitle,
                       const platform::state::TypedProvider<bool>& provider, std::function<void(bool)> set) {
    auto* tile = Gtk::make_managed<SettingsSwitchTile>(*settingsPastelIcon(icon, key), *settingsTileTitle(title),
                                                       subtitle, scope_.read(provider), std::move(set));
    scope_.watch(provider, [tile](bool v) { tile->setValue(v); });
    // The key has to be unique on the page: a second row with the same one would take over the
    // entry, and lookups would miss the first.
    switches_[key] = tile;
    widgets.push_back(tile);
  };
  addSwitch("RestoreTab", "document-revert-symbolic", tr(hu, "Open last tab on start", "Utolsó lap megnyitása indításkor"),
            tr(hu, "Reopen the same chat or tab you had open when you last closed the app",
               "Az app ugyanarra a csevegésre vagy lapra nyílik, ahol legutóbb bezártad"),
            openLastTabOnStartProvider,
            [&c](bool v) { notifierOf(c, openLastTabOnStartProvider).setEnabled(v).detach(); });
  addSwitch("Video", "camera-video-symbolic", tr(hu, "Start video playback muted", "Videók némítva indulnak"),
            tr(hu, "Videos open without sound until you tap unmute",
               "A videók hang nélkül nyílnak meg, amíg fel nem oldod a némítást"),
            videoStartMutedProvider,
            [&c](bool v) { notifierOf(c, videoStartMutedProvider).setStartMuted(v).detach(); });
  addSection(tr(hu, "Behaviour", "Viselkedés"), widgets);
}

// Adds the seasonal switch with its snooze row, and then the link to the shortcuts page in a
// section without a title.
void SettingsAppStyleScreen::addExtrasAndShortcuts(bool hu) {
  auto& c = appProviderContainer();
  auto* seasonal = Gtk::make_managed<SettingsSwitchTile>(
      *settingsPastelIcon("starred-symbolic", "SeasonalTouches"),
      *settingsTileTitle(tr(hu, "Seasonal touches", "Ünnepi hangulat")),
      tr(hu, "Holiday and birthday decorations on Home and chats",
         "Ünnepi és születésnapi díszítés a Kezdőképernyőn és a csevegésekben"),
      scope_.read(seasonalTouchesEnabledProvider),
      [&c](bool v) { notifierOf(c, seasonalTouchesEnabledProvider).setEnabled(v); });
  scope_.watch(seasonalTouchesEnabledProvider, [seasonal](bool v) { seasonal->setValue(v); });
  switches_["SeasonalTouches"] = seasonal;
  // While a seasonal theme shows: snooze it until the next event (directly under the switch).
  snooze_ = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("view-conceal-symbolic", "SeasonalSnooze"),
      *settingsTileTitle(tr(hu, "Turn off app decoration", "App-díszítés kikapcsolása")),
      tr(hu, "Turn off app decoration until next event", "Díszítés kikapcsolása a következő eseményig"), nullptr,
      [&c] {
        // Reads the theme at the moment of the tap, not when the row was built, so the snooze
        // applies to the event showing now. If no theme is left by then, the tap does nothing.
        if (const auto shown = c.read(settingsSeasonalThemeProvider))
          notifierOf(c, seasonalSnoozeEventKeyProvider).snoozeUntilNextEvent(*shown);
      });
  snooze_->set_no_show_all(true);
  const auto shown = scope_.watch(settingsSeasonalThemeProvider,
                                  [this](const std::optional<SeasonalThemeSelection>& s) { snooze_->set_visible(s.has_value()); });
  snooze_->set_visible(shown.has_value());
  // One box holds both rows, so addSection receives them as a single item with the snooze row
  // right under its switch.
  auto* extras = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  extras->pack_start(*seasonal, Gtk::PACK_SHRINK);
  extras->pack_start(*snooze_, Gtk::PACK_SHRINK);
  addSection(tr(hu, "Extras", "Extrák"), {extras});
  shortcuts_ = Gtk::make_managed<SettingsNavTile>(
      "input-keyboard-symbolic", tr(hu, "Keyboard shortcuts", "Billentyűparancsok"),
      tr(hu, "Desktop hotkeys cheat sheet", "Asztali gyorsbillentyűk listája"), [] {
        // Opens the page by its type name with no further arguments, and does not wait for the
        // navigation to end.
        pushAppPage(appNavigator(), AppPage{std::string(KeyboardShortcutsScreen::kPageType), {}}).detach();
      });
  addSection("", {shortcuts_});
}

// Reads the text back from the label, so it reflects the latest mode that the watch has delivered.
std::string SettingsAppStyleScreen::greetingSubtitle() const { return greetingTile_->subtitleLabel()->get_text(); }

// Uses find because the index operator would add an entry and is not allowed in a const method.
// "Video" gives its row, while "Layout" gives null, since that setting is a picker and not a
// switch.
SettingsSwitchTile* SettingsAppStyleScreen::switchRow(const std::string& key) const {
  auto it = switches_.find(key);
  return it == switches_.end() ? nullptr : it->second;
}

}  // namespace vantrel
