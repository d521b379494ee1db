/*
 * Builds the read-aloud settings page as one card and keeps it in step with two providers: the
 * stored preferences and the voice-pack download state. Switches and pickers write straight to the
 * preferences; the watchers set up in the constructor then redraw the rows from what was stored,
 * so the widgets hold no settings of their own. Voice packs also depend on a scan of what is
 * installed, which runs on a worker and is merged with the download state for each row. Slow work
 * runs in detached coroutines guarded by the page's lifetime.
 */
#include "application/screens/settings/read_aloud/settings_read_aloud_screen.h"

#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/shell/app_notices.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

// Both texts must be non-null, because the chosen one is turned into a std::string here.
std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

constexpr unsigned kFemaleAccent = 0xFFE91E63u;
constexpr unsigned kMaleAccent = 0xFF7C4DFFu;

// appLocale leaves the switch and shares the final return, so a value outside the enum also reads
// as following the app language. With no default case, a compiler can still warn when a new mode
// has no label.
std::string languageLabel(ReadAloudLanguageMode m, bool hu) {
  switch (m) {
    case ReadAloudLanguageMode::hungarian: return tr(hu, "Always Hungarian", "Mindig magyar");
    case ReadAloudLanguageMode::english: return tr(hu, "Always English", "Mindig angol");
    case ReadAloudLanguageMode::detectPerMessage: return tr(hu, "Detect per message", "Üzenetenként felismerés");
    case ReadAloudLanguageMode::appLocale: break;
  }
  return tr(hu, "Follow app language", "Alkalmazás nyelve szerint");
}

// The mark's two classes are switched by name in syncPacks and the chevron's is set in the
// constructor, so a rename has to be made there too. Both mark classes use 18px, which keeps the
// glyph size steady when a pack becomes installed.
void installReadAloudStyles() {
  installStyleSheetOnce(R"css(
    .read-aloud-installed { color: #2E7D32; font-weight: 800; font-size: 18px; }
    .read-aloud-download { font-size: 18px; }
    .read-aloud-chevron { font-size: 18px; opacity: 0.6; }
  )css");
}

// These helpers look the notifier up on each call, so the switch callbacks can use them without
// capturing the page or a stored reference.
ReadAloudSettingsNotifier& prefs() { return platform::state::notifierOf(appProviderContainer(), readAloudSettingsProvider); }
ReadAloudService& service() { return platform::state::notifierOf(appProviderContainer(), readAloudServiceProvider); }
ReadAloudVoicePackService& packs() {
  return platform::state::notifierOf(appProviderContainer(), readAloudVoicePackServiceProvider);
}

// The one-space subtitle is a placeholder that syncSwitches overwrites before the constructor
// ends. The tile is a managed widget, so the container it is added to takes over its lifetime.
SettingsSwitchTile* switchRow(const char* icon, const char* key, const std::string& title, bool value,
                              std::function<void(bool)> onChanged) {
  return Gtk::make_managed<SettingsSwitchTile>(*settingsPastelIcon(icon, key), *settingsTileTitle(title), std::string(" "),
                                               value, std::move(onChanged));
}

// A tile without a subtitle label is silently left as it is.
void setSubtitle(SettingsListTile& tile, const std::string& text) {
  if (auto* sub = tile.subtitleLabel()) sub->set_text(text);
}

}  // namespace

// Turns a pack's installed flag and the shared download state into what its row shows, without
// touching a widget. A running download wins over the installed flag, and only the last case,
// neither running nor installed, makes the row tappable.
VoicePackRowView voicePackRowView(const ReadAloudVoicePackDef& pack, bool installed,
                                  const ReadAloudVoicePackDownloadState& d, bool hu) {
  VoicePackRowView v;
  // The download state is shared by all packs, so the id check keeps one pack's progress off the
  // other rows. NaN or infinite progress counts as not active, which also keeps it away from the
  // rounding below.
  const bool active = d.activeFor(pack.id) && std::isfinite(d.progress);
  if (active && d.phase == ReadAloudVoicePackDownloadPhase::extracting) {
    v.subtitle = tr(hu, "Unpacking voice — almost ready…", "Csomag kibontása — majdnem kész…");
    v.spinning = true;
  } else if (active) {
    // Progress is a fraction: 0.426 gives 42.6 and shows as 43%. Rounding also means that 0.996
    // already reads 100% while the download is still running.
    v.subtitle = tr(hu, "Downloading… ", "Letöltés… ") + std::to_string(static_cast<int>(std::lround(d.progress * 100))) + "%";
    v.spinning = true;
  } else if (installed) {
    v.subtitle = tr(hu, "Downloaded — ready offline", "Letöltve — készen áll offline");
    v.installed = true;
  } else {
    v.subtitle = tr(hu, "Not downloaded — tap to install (~65 MB)", "Nincs letöltve — koppints a telepítéshez (~65 MB)");
    v.tappable = true;
  }
  return v;
}

// The order matters: widgets are created first, then placed in the card, shown, and only then
// watched and synced, because both sync methods use the row pointers without null checks.
SettingsReadAloudScreen::SettingsReadAloudScreen()
    : SettingsPageFrame(std::string(kPageType), AppLocalizations::of().isHungarian() ? "Felolvasás" : "Read aloud"),
      scope_(appProviderContainer()) {
  installReadAloudStyles();
  // Read once and kept, so the subtitles rewritten later by the sync methods stay in the same
  // language as the titles built here.
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const ReadAloudPrefs& p = scope_.read(readAloudSettingsProvider);
  std::vector<Gtk::Widget*> rows;

  enabled_ = switchRow("audio-speakers-symbolic", "ReadAloudEnabled", tr(hu, "Read aloud", "Felolvasás"), p.enabled,
                       [](bool on) {
                         // The preference is stored before the service is called. Turning it on
                         // starts loading the engine in the background without waiting for it;
                         // turning it off stops the service at once.
                         prefs().setEnabled(on);
                         if (on) service().warmUp().detach();
                         else service().stop();
                       });
  rows.push_back(enabled_);
  rows.push_back(Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("input-mouse-symbolic", "ReadAloudTap"),
      *settingsTileTitle(tr(hu, "Double-tap a message", "Koppints kétszer egy üzenetre")),
      tr(hu,
         "In any chat, double-tap or double-click a bubble to hear it read aloud. Double-tap again to read newer "
         "messages from that point.",
         "Bármely csevegésben koppints vagy kattints kétszer egy buborékra a felolvasáshoz. Újabb dupla koppintás "
         "onnan felfelé olvas.")));
  chatIcon_ = switchRow("audio-volume-high-symbolic", "ReadAloudIcon",
                        tr(hu, "Show read-aloud icon in chats", "Felolvasás ikon a csevegésekben"), p.showChatIcon,
                        [](bool on) { prefs().setShowChatIcon(on); });
  rows.push_back(chatIcon_);
  highlight_ = switchRow("format-text-underline-symbolic", "ReadAloudHighlight",
                         tr(hu, "Highlight message while reading", "Üzenet kiemelése felolvasáskor"),
                         p.showSpeakingHighlight, [](bool on) { prefs().setShowSpeakingHighlight(on); });
  rows.push_back(highlight_);

  // This row shows the chosen mode as its subtitle, while the picker that changes it is a separate
  // widget placed below. It must stay last in rows, because the picker is the next thing added to
  // the card.
  languageRow_ = Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("preferences-desktop-locale-symbolic", "ReadAloudLang"),
                                                     *settingsTileTitle(tr(hu, "Read-aloud language", "Felolvasás nyelve")),
                                                     std::string(" "));
  std::vector<SettingsChoice<ReadAloudLanguageMode>> modes;
  for (auto m : {ReadAloudLanguageMode::appLocale, ReadAloudLanguageMode::hungarian, ReadAloudLanguageMode::english,
                 ReadAloudLanguageMode::detectPerMessage})
    modes.push_back({m, languageLabel(m, hu), "preferences-desktop-locale-symbolic"});
  // The preference keeps the mode in its storage form, so it is converted for the picker here and
  // again in syncSwitches. The voice gender below needs no such step.
  language_ = Gtk::make_managed<SettingsChoicePicker<ReadAloudLanguageMode>>(
      std::move(modes), readAloudLanguageModeFromStorage(p.languageMode),
      [](const ReadAloudLanguageMode& m) { prefs().setLanguageMode(m); });
  language_->set_margin_start(14);
  language_->set_margin_end(14);
  language_->set_margin_bottom(14);
  rows.push_back(languageRow_);

  auto* genderRow = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("avatar-default-symbolic", "ReadAloudPiperGender"),
      *settingsTileTitle(tr(hu, "Default natural voice", "Alapértelmezett természetes hang")),
      tr(hu, "Used when a contact has no profile voice set", "Ha egy partnernek nincs profil hangja beállítva"));
  gender_ = Gtk::make_managed<SettingsChoicePicker<PiperVoiceGender>>(
      std::vector<SettingsChoice<PiperVoiceGender>>{
          {PiperVoiceGender::female, tr(hu, "Female", "Női"), "avatar-default-symbolic", true, kFemaleAccent},
          {PiperVoiceGender::male, tr(hu, "Male", "Férfi"), "avatar-default-symbolic", true, kMaleAccent}},
      p.piperGender, [](const PiperVoiceGender& g) { prefs().setPiperGender(g); });
  gender_->set_margin_start(14);
  gender_->set_margin_end(14);
  gender_->set_margin_bottom(14);

  // Rows are appended in catalog order, and syncPacks relies on that by using the same index for
  // the catalog and packRows_. Skipping or sorting packs here would put states on the wrong rows.
  for (const auto& pack : ReadAloudVoiceCatalog::packs()) {
    PackRow row;
    row.mark = Gtk::make_managed<Gtk::Label>();
    row.spinner = Gtk::make_managed<Gtk::Spinner>();
    // The box holds both the mark and the spinner; syncPacks shows one of them at a time.
    auto* trailing = Gtk::make_managed<Gtk::Box>();
    trailing->pack_start(*row.mark, Gtk::PACK_SHRINK);
    trailing->pack_start(*row.spinner, Gtk::PACK_SHRINK);
    const std::string& label = hu ? pack.labelHu : pack.labelEn;
    // The tap handler captures its own copy of the pack, so it does not depend on the loop's
    // reference when it runs later.
    row.tile = Gtk::make_managed<SettingsListTile>(
        *settingsPastelIcon("folder-download-symbolic", ("ReadAloudPiper_" + pack.id).c_str()), *settingsTileTitle(label),
        std::string(" "), trailing, [this, pack] { downloadPack(pack).detach(); });
    packRows_.push_back(row);
  }

  preview_ = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("media-playback-start-symbolic", "ReadAloudPreview"),
      *settingsTileTitle(tr(hu, "Preview voice", "Hang előnézete")),
      tr(hu, "Hear a short sample with your current settings", "Rövid minta a jelenlegi beállításokkal"), nullptr, [this] {
        // The mode is read at the moment of the tap, so the sample follows a language picked after
        // the page was opened.
        const auto mode = readAloudLanguageModeFromStorage(scope_.read(readAloudSettingsProvider).languageMode);
        const std::string tag = resolveReadAloudLanguageTag(hu_ ? "hu" : "en", mode, "");
        // rfind with position 0 is a prefix test: "hu" and "hu-HU" get the Hungarian sample,
        // "en-US" the English one.
        const std::string sample = tag.rfind("hu", 0) == 0 ? "Szia! Ez egy rövid minta a felolvasó hanghoz."
                                                           : "Hi! This is a short sample of the read-aloud voice.";
        service().previewVoice(tag, sample).detach();
      });

  slang_ = switchRow("format-text-italic-symbolic", "ReadAloudSlang",
                     tr(hu, "Normalize chat slang", "Csevegő szleng egységesítése"), p.slangNormalize,
                     [](bool on) { prefs().setSlangNormalize(on); });
  accent_ = switchRow("accessories-dictionary-symbolic", "ReadAloudHuAccent",
                      tr(hu, "Restore Hungarian accents for read-aloud", "Magyar ékezetek helyreállítása felolvasáskor"),
                      p.huAccentRestore, [](bool on) { prefs().setHuAccentRestore(on); });
  intro_ = switchRow("system-users-symbolic", "ReadAloudIntro",
                     tr(hu, "Introduce sender before read-aloud", "Beköszöntés felolvasás előtt"), p.introduceSender,
                     [](bool on) { prefs().setIntroduceSender(on); });
  opponent_ = switchRow("user-available-symbolic", "ReadAloudOpp", tr(hu, "Opponent messages only", "Csak ellenfél üzenetei"),
                        p.opponentOnly, [](bool on) { prefs().setOpponentOnly(on); });

  prepareSpinner_ = Gtk::make_managed<Gtk::Spinner>();
  prepareChevron_ = Gtk::make_managed<Gtk::Label>("›");
  prepareChevron_->get_style_context()->add_class("read-aloud-chevron");
  auto* prepTrailing = Gtk::make_managed<Gtk::Box>();
  prepTrailing->pack_start(*prepareSpinner_, Gtk::PACK_SHRINK);
  prepTrailing->pack_start(*prepareChevron_, Gtk::PACK_SHRINK);
  prepare_ = Gtk::make_managed<SettingsListTile>(
      *settingsPastelIcon("system-run-symbolic", "ReadAloudTest"),
      *settingsTileTitle(tr(hu, "Prepare voice engine", "Hangmotor előkészítése")),
      tr(hu, "Loads text-to-speech so the first message reads without delay",
         "Betölti a szövegfelolvasást, hogy az első üzenet késlekedés nélkül induljon"),
      prepTrailing, [this] { prepareVoiceEngine().detach(); });

  // The remaining rows are added by hand so that each picker sits directly under its title row,
  // with dividers only between groups.
  auto& card = addSection(tr(hu, "Read aloud", "Felolvasás"), rows);
  card.addRow(*language_);
  card.addDivider();
  card.addRow(*genderRow);
  card.addRow(*gender_);
  for (auto& row : packRows_) {
    card.addDivider();
    card.addRow(*row.tile);
  }
  // The pointers have different static types, so the element type is spelled out to let them share
  // one list.
  for (Gtk::Widget* w : std::vector<Gtk::Widget*>{preview_, slang_, accent_, intro_, opponent_, prepare_}) {
    card.addDivider();
    card.addRow(*w);
  }
  // show_all also reveals the spinners, so it has to run before the lines that hide them: the
  // engine spinner right below, the pack spinners in syncPacks.
  show_all();
  prepareSpinner_->hide();

  // The callbacks ignore the value they are given and read the state again through scope_, so the
  // same methods also serve for the first fill below.
  scope_.watch(readAloudSettingsProvider, [this](const ReadAloudPrefs&) { syncSwitches(); });
  scope_.watch(readAloudVoicePackServiceProvider, [this](const ReadAloudVoicePackDownloadState&) { syncPacks(); });
  syncSwitches();
  // installed_ is still empty here, so a pack that is not downloading first appears as not
  // downloaded, until the scan started below finishes and syncs again.
  syncPacks();
  // Only the natural voices run here: a stored system engine is put back to them.
  if (p.engineMode != "piper") prefs().setEngineMode(ReadAloudEngineMode::piper);
  refreshInstalledPacks().detach();
}

// Rewrites every preference-driven control and subtitle from the stored values, so a change made
// elsewhere in the app shows up here as well.
void SettingsReadAloudScreen::syncSwitches() {
  const bool hu = hu_;
  const ReadAloudPrefs& p = scope_.read(readAloudSettingsProvider);
  enabled_->setValue(p.enabled);
  setSubtitle(*enabled_, p.enabled ? tr(hu, "Double-tap messages to hear them, or auto-read new ones from the chat header",
                                        "Koppints kétszer egy üzenetre, vagy automatikus felolvasás a csevegés fejlécéből")
                                   : tr(hu, "Off — messages are not read aloud", "Ki — az üzenetek nem olvasódnak fel"));
  chatIcon_->setValue(p.showChatIcon);
  // The chat icon and highlight switches are disabled while read-aloud is off, but they still show
  // their stored values.
  chatIcon_->setEnabled(p.enabled);
  setSubtitle(*chatIcon_, p.showChatIcon ? tr(hu, "Speaker toggle visible in every chat header",
                                              "Hangszóró kapcsoló minden csevegés fejlécében")
                                         : tr(hu, "Speaker icon hidden — enable read-aloud from Settings",
                                              "Hangszóró ikon rejtve — a Beállításokból kapcsolható"));
  highlight_->setValue(p.showSpeakingHighlight);
  highlight_->setEnabled(p.enabled);
  setSubtitle(*highlight_, p.showSpeakingHighlight
                               ? tr(hu, "Yellow bubble shows which line is being read", "Sárga buborék mutatja, melyik sort olvassa fel")
                               : tr(hu, "Read aloud without changing bubble colors", "Felolvasás buborékszín változtatás nélkül"));
  const auto mode = readAloudLanguageModeFromStorage(p.languageMode);
  language_->setValue(mode);
  setSubtitle(*languageRow_, languageLabel(mode, hu));
  gender_->setValue(p.piperGender);
  slang_->setValue(p.slangNormalize);
  setSubtitle(*slang_, p.slangNormalize ? tr(hu, "Stretched slang like xddd is read as xd", "Nyújtott szleng (pl. xddd) felolvasása xd-ként")
                                        : tr(hu, "Read messages exactly as typed", "Üzenetek pontos felolvasása"));
  accent_->setValue(p.huAccentRestore);
  setSubtitle(*accent_, p.huAccentRestore
                            ? tr(hu, "Online: smart server restore learns your words; offline: cached + dictionary",
                                 "Online: a szerver intelligensen helyreállítja és megtanulja a szavaidat; offline: gyorsítótár + szótár")
                            : tr(hu, "Read text exactly as typed", "Szöveg pontos felolvasása, ahogy gépelve van"));
  intro_->setValue(p.introduceSender);
  setSubtitle(*intro_, p.introduceSender ? tr(hu, "Says who is speaking once per consecutive block", "Egyszer mondja ki a küldőt egy blokk üzenetnél")
                                         : tr(hu, "Read message text only", "Csak az üzenet szövege"));
  opponent_->setValue(p.opponentOnly);
  setSubtitle(*opponent_, p.opponentOnly ? tr(hu, "Skip your own messages in auto read-aloud", "Saját üzenetek kihagyása automatikus felolvasásnál")
                                         : tr(hu, "Read yours and theirs", "Saját és ellenfél üzenetek is"));
}

// Runs on each download state change and after each scan, and redraws all rows, so a row that was
// busy before is also put back.
void SettingsReadAloudScreen::syncPacks() {
  const auto& d = scope_.read(readAloudVoicePackServiceProvider);
  const auto& catalog = ReadAloudVoiceCatalog::packs();
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    // Looking up with find treats a pack missing from the map as not installed, without adding an
    // entry as operator[] would.
    const auto it = installed_.find(catalog[i].id);
    const auto v = voicePackRowView(catalog[i], it != installed_.end() && it->second, d, hu_);
    auto& row = packRows_[i];
    setSubtitle(*row.tile, v.subtitle);
    // Installed and busy rows are made insensitive, so a tap cannot start a second download of the
    // same pack.
    row.tile->set_sensitive(v.tappable);
    row.mark->set_text(v.installed ? "✓" : v.spinning ? "" : "⤓");
    auto ctx = row.mark->get_style_context();
    // The widgets are reused between syncs, so the class must also be taken off when a later scan
    // no longer finds the pack.
    if (v.installed) ctx->add_class("read-aloud-installed");
    else ctx->remove_class("read-aloud-installed");
    ctx->add_class("read-aloud-download");
    row.mark->set_visible(!v.spinning);
    row.spinner->set_visible(v.spinning);
    if (v.spinning) row.spinner->start();
    else row.spinner->stop();
  }
}

// An index past the last pack throws std::out_of_range; a tile without a subtitle label gives an
// empty string.
std::string SettingsReadAloudScreen::packSubtitle(std::size_t index) const {
  auto* sub = packRows_.at(index).tile->subtitleLabel();
  return sub ? std::string(sub->get_text()) : std::string();
}

// The worker lambda captures nothing and returns a fresh map, so it shares no page state with the
// interface thread.
platform::Task<void> SettingsReadAloudScreen::refreshInstalledPacks() {
  // The scan reads the voices folder: off the interface thread.
  auto scan = platform::runInWorker([] {
    std::map<std::string, bool> found;
    for (const auto& pack : ReadAloudVoiceCatalog::packs()) found[pack.id] = isVoicePackInstalled(pack.id);
    return found;
  });
  // The map is replaced as a whole, and the scan writes an entry for each catalog pack, so a
  // removed pack turns to false. If the page is gone by then, guarded throws and neither the map
  // nor the rows are touched.
  installed_ = co_await platform::guarded(life_, std::move(scan));
  syncPacks();
}

// The pack is taken by value because the coroutine is detached and may outlive the caller's
// argument; the copy lives in its own frame.
platform::Task<void> SettingsReadAloudScreen::downloadPack(ReadAloudVoicePackDef pack) {
  auto download = packs().downloadPack(pack);
  const bool ok = co_await platform::guarded(life_, std::move(download));
  // The scan is repeated after a failed download too, so the row shows what is really installed
  // before the error notice appears.
  auto refresh = refreshInstalledPacks();
  co_await platform::guarded(life_, std::move(refresh));
  if (!ok)
    showAppNotice(this, tr(hu_, "Voice download failed — check connection and try again",
                           "Hang letöltése sikertelen — ellenőrizd a kapcsolatot"),
                  AppNoticeKind::error);
}

// Warms up the voice engine while the row shows a spinner in place of its chevron, then reports
// the result in a notice.
platform::Task<void> SettingsReadAloudScreen::prepareVoiceEngine() {
  if (preparing_) co_return;
  // Set before the first suspension, so a second call made while the engine is loading returns at
  // once.
  preparing_ = true;
  prepare_->set_sensitive(false);
  prepareChevron_->hide();
  prepareSpinner_->show();
  prepareSpinner_->start();
  bool ready = false;
  try {
    auto warm = service().warmUp();
    ready = co_await platform::guarded(life_, std::move(warm));
  } catch (const platform::OwnerGone&) {
    // This handler must stay ahead of the std::exception one. The page no longer exists here, and
    // rethrowing skips the code below, which would use its widgets.
    throw;
  } catch (const std::exception&) {
    // Any other standard exception is treated like a warm-up that returned false, so both end in
    // the same error notice.
    ready = false;
  }
  // Placed after the try block so that success and failure both make the row usable again for
  // another attempt.
  preparing_ = false;
  prepare_->set_sensitive(true);
  prepareSpinner_->stop();
  prepareSpinner_->hide();
  prepareChevron_->show();
  if (ready) showAppNotice(this, tr(hu_, "Voice engine ready", "Hangmotor kész"), AppNoticeKind::success);
  else
    showAppNotice(this, tr(hu_, "Could not prepare voice engine — try again", "Nem sikerült előkészíteni a hangmotort — próbáld újra"),
                  AppNoticeKind::error);
}

}  // namespace vantrel
