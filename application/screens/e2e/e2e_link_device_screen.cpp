/*
 * Moves the account's encryption identity between two devices by a picture code and a PIN. The
 * showing side lets a code cycle make the picture and PIN from the exported seed, and can upload
 * the picture to the personal vault. The receiving side gets a picture from the vault or an image
 * file, decodes it in a worker, opens it with the PIN and, after the user's consent, imports the
 * seed. The page opens on the receiving side, and the first code waits until the showing side is
 * visible. Each stay on the receiving side has its own lifetime token, which loads check after
 * waiting so that late results are dropped.
 */
#include "application/screens/e2e/e2e_link_device_screen.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <fstream>
#include <iterator>

#include "application/core/common/app_provider_container.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/e2e/keys/identity_journal_port.h"
#include "application/e2e/portability/key_transfer.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/e2e/e2e_pin_dialog.h"
#include "application/widgets/visual_code/vantrel_visual_code.h"
#include "application/widgets/account/account_style.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "packages/brennic_visual_code/visual_code_decoder.h"
#include "packages/brennic_visual_code/visual_code_raster.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

using e2ecrypto::Bytes;
using platform::Task;

namespace {

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

void ensureLinkStyle() {
  installStyleSheetOnce(
      ".e2e-link-pin { border: 1px solid #C5CAD3; border-radius: 8px; padding: 6px 10px; font-size: 26px; "
      "font-weight: 700; }"
      ".e2e-link-choice { padding: 8px 14px; }");
}

// A coroutine, so the chooser and its filter stay alive in the frame while the user picks. The
// result is optional: loadFromImage takes an empty one as a cancelled choice.
Task<std::optional<std::string>> pickCodeImageWithGtk(Gtk::Widget* context, bool hu) {
  const std::string title = pick(hu, "Load a code image", "Kódkép betöltése");
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, title, pick(hu, "Cancel", "Mégse"));
  auto filter = Gtk::FileFilter::create();
  filter->set_name(pick(hu, "Pictures", "Képek"));
  filter->add_pixbuf_formats();
  chooser->add_filter(filter);
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

// Reads in binary so that no byte of the picture is altered. The exception for an unopenable file
// lands in loadFromImage's handler and becomes its "couldn't read" toast; an empty file gives
// empty bytes.
Bytes readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Gtk::Button& styleButton(Gtk::Button& b, const std::string& label, const char* icon) {
  b.set_label(label);
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  // GTK may otherwise hide a button's image when it also has a label, depending on the user's
  // settings.
  b.set_always_show_image(true);
  return b;
}

// While its work runs a button shows only a small turning indicator in place of its label.
void showBusy(Gtk::Button& b, bool busy, const std::string& label, const char* icon) {
  // The empty label itself records that the button is busy, so no extra flag is needed. It follows
  // that the normal label must never be empty, and that nothing else may blank it.
  const bool shown = b.get_label().empty();
  // Redraws call this often; leaving early keeps a running spinner from being replaced by a new
  // one each time.
  if (busy == shown) return;
  if (busy) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(16, 16);
    spinner->start();
    spinner->show();
    b.set_label("");
    b.set_image(*spinner);
  } else {
    // Setting the icon again also drops the spinner, which was the button's image.
    styleButton(b, label, icon);
  }
}

// Empties the link vault's slot; a failure leaves the picture to the server's expiry.
Task<void> emptyLinkVault(platform::state::ProviderContainer& c) {
  try {
    auto t = E2eLinkVaultService(c).clear();
    co_await std::move(t);
  } catch (const std::exception&) {
  }
}

}  // namespace

// Decoding runs off the UI thread. The job owns the picture by move, so nothing in the worker
// refers to the page, and a page closed meanwhile leaves no dangling data. An empty result means
// no code was decoded; the loads treat that like an exception, with the same toast.
Task<std::optional<Bytes>> decodeTransferCodeInWorker(Bytes picture) {
  auto job = [picture = std::move(picture)]() -> std::optional<Bytes> {
    const brennic_visual_code::VisualCodeDecoder decoder;
    return decoder.decode(picture);
  };
  auto t = platform::runInWorker(std::move(job));
  co_return co_await std::move(t);
}

// The argument must match the word that the link action in defaultE2eKeyMismatchActions puts into
// the page.
E2eLinkDeviceScreen::E2eLinkDeviceScreen(const AppPage& page)
    : E2eLinkDeviceScreen(appProviderContainer(), page.arg == "showRequestSent") {}

// The caller may fill some, all or none of the ports; the empty ones get defaults. The cycle's
// hooks capture this page, so they may only run while it lives.
E2eLinkDeviceScreen::E2eLinkDeviceScreen(platform::state::ProviderContainer& container, bool, Ports ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      ports_(std::move(ports)),
      hungarian_(AppLocalizations::of().isHungarian()),
      cycle_(TransferCodeCycle::Hooks{
          .exportSeed = [this] { return ports_.exportSeed(); },
          .changed = [this] { redrawShow(); },
          .failed =
              [this] {
                AppToast::error(this, pick(hungarian_, "Could not create a transfer code. Please try again.",
                                           "Nem sikerült átviteli kódot létrehozni. Próbáld újra."));
              },
          .renewed = [this] { dropSentPicture(); },
      }) {
  // The export hook looks up ports_ when it is called, not when it is built, so filling the ports
  // after cycle_ was constructed is early enough. It has to happen before any code is generated.
  defaultPorts();
  build();
  firstMap_ = signal_map().connect([this] { startFirstCode(); });
}

// The first code is made once the showing side is on display, where its toasts can show. The
// receiving side never makes one: that device does not hold the account's key yet, and its export
// could only fail.
void E2eLinkDeviceScreen::startFirstCode() {
  // Called both on mapping and on switching sides, since either may come last. Mapped on the
  // receiving side, the page returns here and keeps the connection; a later switch to "Show code"
  // passes all three tests. From then on codeStarted_ stops repeats, so going back and forth does
  // not replace a valid code.
  if (codeStarted_ || !showMode_ || !get_mapped()) return;
  codeStarted_ = true;
  firstMap_.disconnect();
  cycle_.regenerate();
}

void E2eLinkDeviceScreen::dropSentPicture() {
  // The picture sent before belongs to a PIN that is no longer shown anywhere.
  if (!sentSinceRenewal_) return;
  // Cleared before the task starts, so a second renewal without a new upload does not empty the
  // vault again. sendToVault sets it after a successful upload.
  sentSinceRenewal_ = false;
  tasks_.spawn(emptyLinkVault(container_));
}

// Stops the vault listener, whose callback uses this page.
E2eLinkDeviceScreen::~E2eLinkDeviceScreen() { leaveScan(); }

void E2eLinkDeviceScreen::defaultPorts() {
  auto& c = container_;
  // c is itself a reference, so the captured reference names the container and stays valid after
  // this function returns.
  if (!ports_.exportSeed) ports_.exportSeed = [&c] { return installE2eAccountService(c).exportIdentitySeed(); };
  // The default dialogs use the page as their context, so these ports must not be called after it
  // is gone; they live in ports_, a member of the page.
  if (!ports_.askPin) ports_.askPin = [this] { return askTransferPin(this, hungarian_); };
  if (!ports_.confirmJoin)
    ports_.confirmJoin = [this]() -> Task<bool> {
      const bool hu = hungarian_;
      auto t = showAppConfirmDialog(
          this, pick(hu, "Use your account's encryption key here?", "Használod itt a fiókod titkosítási kulcsát?"),
          pick(hu, "Link device", "Eszköz csatolása"),
          pick(hu,
               "This device's own encryption key is replaced by the key of your other device, so both read the same "
               "encrypted chats and notes.",
               "Ennek az eszköznek a saját titkosítási kulcsát a másik eszközöd kulcsa váltja fel, így mindkettő "
               "ugyanazokat a titkosított csevegéseket és jegyzeteket olvassa."),
          pick(hu, "Cancel", "Mégse"), false, "dialog-password-symbolic");
      const auto answer = co_await std::move(t);
      // A dialog closed without an answer counts as a refusal, so the key is never replaced by
      // default.
      co_return answer.value_or(false);
    };
  if (!ports_.pickImage)
    ports_.pickImage = [this]() -> Task<std::optional<std::string>> {
      const std::string label = pick(hungarian_, "Load a code image", "Kódkép betöltése");
      // On Ubuntu Touch the image comes through that platform's own picker; elsewhere the GTK
      // chooser is used. Both give an optional path, so loadFromImage needs no distinction.
      if (isUbuntuTouchSession()) {
        auto t = pickUbuntuTouchImagePath(label, label);
        co_return co_await std::move(t);
      }
      auto t = pickCodeImageWithGtk(this, hungarian_);
      co_return co_await std::move(t);
    };
}

void E2eLinkDeviceScreen::build() {
  ensureAccountStyle();
  ensureLinkStyle();
  set_name("E2eLinkDeviceScreen");
  get_style_context()->add_class("app-page");
  const bool hu = hungarian_;
  pack_start(*makeAccountAppBar(pick(hu, "Link a device", "Eszköz csatolása")), Gtk::PACK_SHRINK);
  auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  choices->get_style_context()->add_class("linked");
  choices->set_halign(Gtk::ALIGN_CENTER);
  choices->set_margin_top(8);
  styleButton(showChoice_, pick(hu, "Show code", "Kód mutatása"), "view-grid-symbolic");
  styleButton(linkChoice_, pick(hu, "Link device", "Eszköz csatolása"), "camera-photo-symbolic");
  for (auto* b : {&showChoice_, &linkChoice_}) {
    b->get_style_context()->add_class("e2e-link-choice");
    choices->pack_start(*b, Gtk::PACK_SHRINK);
  }
  // set_active() also emits clicked, so setShowMode re-enters these handlers; comparing with
  // showMode_ stops the loop. Pressing the already active "Show code" turns it off, false differs
  // from true, and the page moves to the other side: the pair acts as one two-way switch.
  showChoice_.signal_clicked().connect([this] {
    if (showChoice_.get_active() != showMode_) setShowMode(showChoice_.get_active());
  });
  // The comparison is the mirror image, because this button is active when showMode_ is false.
  // After a switch to showing, it is inactive while showMode_ is true, so the handler does
  // nothing.
  linkChoice_.signal_clicked().connect([this] {
    if (linkChoice_.get_active() == showMode_) setShowMode(!linkChoice_.get_active());
  });
  pack_start(*choices, Gtk::PACK_SHRINK);
  sides_.set_vexpand(true);
  sides_.add(*buildShow(), "show");
  sides_.add(*buildScan(), "scan");
  pack_start(sides_, Gtk::PACK_EXPAND_WIDGET);
  // A Gtk::Stack switches only to a child that is visible, so the sides are shown before one is
  // chosen.
  show_all();
  setShowMode(false);
}

void E2eLinkDeviceScreen::setShowMode(bool show) {
  // Set before the toggles change: their handlers run inside set_active() and must already see the
  // new side.
  showMode_ = show;
  showChoice_.set_active(show);
  linkChoice_.set_active(!show);
  if (show) {
    // Ends the receiving side first, so a load still waiting there finds its token expired and
    // does not report into the showing side.
    leaveScan();
    sides_.set_visible_child("show");
    startFirstCode();
  } else {
    enterScan();
  }
}

Gtk::Widget* E2eLinkDeviceScreen::buildShow() {
  const bool hu = hungarian_;
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->set_margin_start(16);
  col->set_margin_end(16);
  col->set_margin_top(16);
  col->set_margin_bottom(24);
  auto* intro = Gtk::make_managed<Gtk::Label>(
      pick(hu, "On your other device, open this screen and scan this code to share your encryption key.",
           "A másik eszközödön nyisd meg ezt a képernyőt, és olvasd be ezt a kódot a titkosítási kulcs megosztásához."));
  intro->set_line_wrap(true);
  intro->set_justify(Gtk::JUSTIFY_CENTER);
  col->pack_start(*intro, Gtk::PACK_SHRINK);
  auto* square = Gtk::make_managed<Gtk::Overlay>();
  square->set_size_request(280, 280);
  square->set_halign(Gtk::ALIGN_CENTER);
  visual_ = Gtk::make_managed<VantrelVisualCode>(280);
  // Keeps the page's show_all from revealing an empty picture. Until redrawShow gets a blob, the
  // spinner laid over the same square is what the user sees.
  visual_->set_no_show_all(true);
  square->add(*visual_);
  codeBusy_.set_halign(Gtk::ALIGN_CENTER);
  codeBusy_.set_valign(Gtk::ALIGN_CENTER);
  codeBusy_.start();
  square->add_overlay(codeBusy_);
  col->pack_start(*square, Gtk::PACK_SHRINK);
  pinRow_.set_name("E2eLinkPin");
  for (auto& digit : pinDigits_) {
    digit.get_style_context()->add_class("e2e-link-pin");
    // Like the picture, the digit boxes stay hidden until there is a PIN; pinShown relies on that
    // visibility.
    digit.set_no_show_all(true);
    pinRow_.pack_start(digit, Gtk::PACK_SHRINK);
  }
  pinRow_.set_halign(Gtk::ALIGN_CENTER);
  col->pack_start(pinRow_, Gtk::PACK_SHRINK);
  expiry_.set_name("E2eLinkExpiry");
  col->pack_start(expiry_, Gtk::PACK_SHRINK);
  styleButton(regenerate_, pick(hu, "Generate new code", "Új kód készítése"), "view-refresh-symbolic");
  regenerate_.set_relief(Gtk::RELIEF_NONE);
  regenerate_.set_halign(Gtk::ALIGN_CENTER);
  regenerate_.signal_clicked().connect([this] { cycle_.regenerate(); });
  col->pack_start(regenerate_, Gtk::PACK_SHRINK);
  styleButton(send_, pick(hu, "Send through personal vault", "Küldés személyes táron keresztül"), "network-transmit-symbolic");
  send_.set_halign(Gtk::ALIGN_CENTER);
  send_.signal_clicked().connect([this] { tasks_.spawn(sendToVault()); });
  col->pack_start(send_, Gtk::PACK_SHRINK);
  scroller->add(*col);
  return scroller;
}

// Reads back what is on screen rather than asking the cycle, so hidden digits are left out and the
// result is empty while no PIN shows.
std::string E2eLinkDeviceScreen::pinShown() const {
  std::string out;
  for (const auto& l : pinDigits_)
    if (l.get_visible()) out += l.get_text();
  return out;
}

// visual_ is tested first because it is only set once buildShow has run.
bool E2eLinkDeviceScreen::codeShown() const { return visual_ && visual_->get_visible() && visual_->hasPicture(); }

// The one place that brings the showing side in line with the cycle and sending_. The cycle calls
// it through its changed hook and sendToVault calls it around the upload.
void E2eLinkDeviceScreen::redrawShow() {
  const bool hu = hungarian_;
  // Without a blob the picture and the spinner are left as they are.
  if (cycle_.blob()) {
    visual_->setBlob(cycle_.blob());
    visual_->show();
    codeBusy_.hide();
  }
  for (size_t i = 0; i < pinDigits_.size(); ++i) {
    // One character per box: for PIN 123456, the box at index 2 shows 3. substr throws for a start
    // past the end, so the PIN must be as long as the row. Without a PIN the boxes are emptied as
    // well as hidden.
    pinDigits_[i].set_text(cycle_.pin() ? cycle_.pin()->substr(i, 1) : "");
    pinDigits_[i].set_visible(static_cast<bool>(cycle_.pin()));
  }
  expiry_.set_text(pick(hu, "Code expires in", "A kód lejár:") + cycle_.countdownSuffix());
  regenerate_.set_sensitive(!cycle_.busy());
  showBusy(send_, sending_, pick(hu, "Send through personal vault", "Küldés személyes táron keresztül"),
           "network-transmit-symbolic");
  send_.set_sensitive(!cycle_.busy() && cycle_.blob() && !sending_);
}

Task<void> E2eLinkDeviceScreen::sendToVault() {
  // Repeats the condition behind the button's sensitivity, so a call by another route is refused
  // too. Setting sending_ before the first wait makes a second call return here.
  if (!cycle_.blob() || cycle_.busy() || sending_) co_return;
  sending_ = true;
  redrawShow();
  // A copy held by this frame and by the job: a renewal may change the cycle's blob while the
  // worker is still drawing this one.
  const auto blob = cycle_.blob();
  const bool hu = hungarian_;
  try {
    auto job = [blob] { return brennic_visual_code::rasterVisualCodePng(*blob, 1024); };
    auto r = platform::runInWorker(std::move(job));
    auto png = co_await std::move(r);
    auto up = E2eLinkVaultService(container_).uploadPng(std::move(png));
    co_await std::move(up);
    // Marks that the vault holds a picture of this page's making, so the next renewal empties it.
    // A failed raster or upload skips this line.
    sentSinceRenewal_ = true;
    AppToast::success(this, pick(hu, "Code sent to your personal vault — open Link a device on your other device",
                                 "Kód elküldve a személyes tárolóba — nyisd meg az Eszköz csatolása képernyőt a másik eszközön"));
  } catch (const std::exception&) {
    AppToast::error(this, pick(hu, "Could not send code to personal vault", "Nem sikerült elküldeni a kódot a személyes tárolóba"));
  }
  // Success and the caught failure both arrive here, so the button gets its label back either way.
  sending_ = false;
  redrawShow();
}

// ---- the receiving side ----

Gtk::Widget* E2eLinkDeviceScreen::buildScan() {
  const bool hu = hungarian_;
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  col->set_name("E2eScanView");
  col->set_margin_start(24);
  col->set_margin_end(24);
  col->set_margin_top(32);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("computer-symbolic", Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(72);
  col->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(
      pick(hu, "Load the code from your personal vault or pick a saved image file.",
           "Töltsd be a kódot a személyes tárból, vagy válassz egy mentett képfájlt."));
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  col->pack_start(*text, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_halign(Gtk::ALIGN_CENTER);
  styleButton(loadVault_, pick(hu, "Load from personal vault", "Betöltés személyes tárból"), "network-receive-symbolic");
  // Only redrawScan shows this button, and only when the vault is known to hold an active code.
  loadVault_.set_no_show_all(true);
  loadVault_.signal_clicked().connect([this] { tasks_.spawn(loadFromVault()); });
  styleButton(loadImage_, pick(hu, "Load a code image", "Kódkép betöltése"), "image-x-generic-symbolic");
  loadImage_.signal_clicked().connect([this] { tasks_.spawn(loadFromImage()); });
  row->pack_start(loadVault_, Gtk::PACK_SHRINK);
  row->pack_start(loadImage_, Gtk::PACK_SHRINK);
  col->pack_start(*row, Gtk::PACK_SHRINK);
  col->show_all();
  return col;
}

void E2eLinkDeviceScreen::enterScan() {
  // A live token means the side is already open; a second call would otherwise add another status
  // request and drop loads in progress.
  if (scanLife_) return;
  // Only the existence of this object matters, not its value. Work started on this side keeps a
  // weak pointer to it and can tell whether this very stay is still going on.
  scanLife_ = std::make_shared<int>(0);
  vaultStatus_.reset();
  // A load abandoned by leaving returns without clearing its flag, so a new stay starts both
  // afresh; otherwise the buttons could stay disabled.
  loadingImage_ = loadingVault_ = false;
  sides_.set_visible_child("scan");
  redrawScan();
  std::weak_ptr<void> side = scanLife_;
  // A change event only triggers a fresh status request; its content is not used. The weak token
  // keeps an event from starting work after the side was left.
  vaultChanges_ = E2eLinkVaultService(container_).onChanged().listen([this, side](const nlohmann::json&) {
    if (!side.expired()) tasks_.spawn(refreshVaultStatus());
  });
  tasks_.spawn(refreshVaultStatus());
}

void E2eLinkDeviceScreen::leaveScan() {
  // The listener stops before the token goes. Both setShowMode and the destructor call this, so it
  // can run for a side that is not open.
  vaultChanges_.cancel();
  scanLife_.reset();
}

void E2eLinkDeviceScreen::redrawScan() {
  if (!scanLife_) return;
  // A status not fetched yet counts as inactive, so the vault button does not appear and then
  // vanish.
  const bool active = vaultStatus_ && vaultStatus_->active;
  loadVault_.set_visible(active);
  const bool hu = hungarian_;
  showBusy(loadVault_, loadingVault_, pick(hu, "Load from personal vault", "Betöltés személyes tárból"),
           "network-receive-symbolic");
  showBusy(loadImage_, loadingImage_, pick(hu, "Load a code image", "Kódkép betöltése"), "image-x-generic-symbolic");
  // The two loads exclude each other: while one runs, both buttons are insensitive.
  const bool idle = !loadingImage_ && !loadingVault_;
  loadVault_.set_sensitive(idle);
  loadImage_.set_sensitive(idle);
}

// Takes the token at the start and compares after the wait. If the user leaves and returns
// meanwhile, scanLife_ is a new object, the old token has expired and the late answer is dropped;
// the new stay has made its own request.
Task<void> E2eLinkDeviceScreen::refreshVaultStatus() {
  std::weak_ptr<void> side = scanLife_;
  E2eLinkVaultStatus status;
  try {
    auto t = E2eLinkVaultService(container_).fetchStatus();
    status = co_await std::move(t);
  } catch (const std::exception&) {
    // A failed request is treated as an empty vault: the button disappears and loading from an
    // image file remains.
    status = kInactiveLinkVaultStatus;
  }
  if (side.expired()) co_return;
  vaultStatus_ = status;
  redrawScan();
}

// While the side is open, each way out resets loadingVault_ and redraws before anything is
// reported. When the token has expired the flag is left alone, because enterScan resets it.
Task<void> E2eLinkDeviceScreen::loadFromVault() {
  std::weak_ptr<void> side = scanLife_;
  const bool hu = hungarian_;
  const std::string unreadable = pick(hu, "Couldn't read the code. Try again with better lighting and hold steady.",
                                      "Nem sikerült beolvasni a kódot. Próbáld újra jobb fényviszonyok mellett, stabilan tartva.");
  loadingVault_ = true;
  redrawScan();
  std::optional<Bytes> blob;
  try {
    auto d = E2eLinkVaultService(container_).downloadActivePng();
    auto png = co_await std::move(d);
    if (side.expired()) co_return;
    // No picture although the button was offered: the code ended in between. The status is fetched
    // again first, so the button is up to date when the toast appears.
    if (!png) {
      loadingVault_ = false;
      redrawScan();
      auto r = refreshVaultStatus();
      co_await std::move(r);
      if (side.expired()) co_return;
      AppToast::error(this, pick(hu, "The vault code expired — generate a new one on your other device",
                                 "A tárolt kód lejárt — készíts újat a másik eszközön"));
      co_return;
    }
    auto dec = decodeTransferCodeInWorker(std::move(*png));
    blob = co_await std::move(dec);
  } catch (const std::exception&) {
    if (side.expired()) co_return;
    loadingVault_ = false;
    redrawScan();
    AppToast::error(this, unreadable);
    co_return;
  }
  if (side.expired()) co_return;
  loadingVault_ = false;
  redrawScan();
  // A picture that arrived but held no readable code gets the same message as a failed download.
  if (!blob) {
    AppToast::error(this, unreadable);
    co_return;
  }
  // The busy state is over by now, so the PIN and consent dialogs open over a page with its normal
  // buttons. The flag true lets the import empty the vault.
  auto imp = onScannedBlob(std::move(*blob), true);
  co_await std::move(imp);
}

Task<void> E2eLinkDeviceScreen::loadFromImage() {
  std::weak_ptr<void> side = scanLife_;
  const bool hu = hungarian_;
  const std::string unreadable = pick(hu, "Couldn't read the code. Try again with better lighting and hold steady.",
                                      "Nem sikerült beolvasni a kódot. Próbáld újra jobb fényviszonyok mellett, stabilan tartva.");
  loadingImage_ = true;
  redrawScan();
  std::optional<Bytes> blob;
  try {
    auto p = ports_.pickImage();
    const auto path = co_await std::move(p);
    if (side.expired()) co_return;
    // A cancelled choice is no error: the buttons come back without a toast.
    if (!path) {
      loadingImage_ = false;
      redrawScan();
      co_return;
    }
    // A read error is thrown here, inside the try, and so ends in the same handler as a decoding
    // error.
    auto dec = decodeTransferCodeInWorker(readWholeFile(*path));
    blob = co_await std::move(dec);
  } catch (const std::exception&) {
    if (side.expired()) co_return;
    loadingImage_ = false;
    redrawScan();
    AppToast::error(this, unreadable);
    co_return;
  }
  if (side.expired()) co_return;
  loadingImage_ = false;
  redrawScan();
  if (!blob) {
    AppToast::error(this, unreadable);
    co_return;
  }
  // The false flag leaves the vault alone, since this picture did not come from it.
  auto imp = onScannedBlob(std::move(*blob), false);
  co_await std::move(imp);
}

// The shared end of both loads. It returns true only if the device's identity did change, even
// when the server could not be told; a refusal, a bad PIN or a failed import gives false.
Task<bool> E2eLinkDeviceScreen::onScannedBlob(Bytes blob, bool fromVault) {
  const bool hu = hungarian_;
  const std::string wrongPin = pick(hu, "Wrong PIN or the code expired. Try again.", "Hibás PIN, vagy a kód lejárt. Próbáld újra.");
  // Awaited inside the spawned loads, so their scope does not drop this frame: each wait is
  // guarded by it, or a page closed meanwhile would be resumed.
  auto ask = ports_.askPin();
  const auto pin = co_await platform::guarded(tasks_, std::move(ask));
  // A cancelled prompt or a PIN that is not six characters long stops without a message, and the
  // blob is not tried.
  if (!pin || pin->size() != 6) co_return false;
  Bytes seed;
  try {
    auto o = KeyTransfer::open(std::move(blob), *pin);
    seed = co_await platform::guarded(tasks_, std::move(o));
    // Thrown inside the try on purpose of the shared path: a seed of 31 or 33 bytes ends in the
    // same message as a wrong PIN and never reaches the import.
    if (seed.size() != 32) throw std::invalid_argument("Identity seed must be 32 bytes");
  } catch (const std::exception&) {
    // The vault's picture stays for another try; its expiry ends it.
    AppToast::error(this, wrongPin);
    co_return false;
  }
  // Opened, the vault's picture has served: it leaves the server.
  if (fromVault) {
    // Happens once the PIN has proved right and before consent is asked, so the picture goes even
    // if the user then declines. emptyLinkVault swallows ordinary errors, so a failed deletion
    // does not stop the import.
    auto emptied = emptyLinkVault(container_);
    co_await platform::guarded(tasks_, std::move(emptied));
    // Runs on its own so that the consent dialog need not wait for the server; the vault button
    // follows when the answer is in.
    tasks_.spawn(refreshVaultStatus());
  }
  // The account's identity replaces this device's own only once the user agreed to join.
  auto confirm = ports_.confirmJoin();
  if (!co_await platform::guarded(tasks_, std::move(confirm))) co_return false;
  auto imp = importSeed(std::move(seed));
  const auto outcome = co_await platform::guarded(tasks_, std::move(imp));
  if (outcome == TransferImportOutcome::failed) {
    AppToast::error(this, wrongPin);
    co_return false;
  }
  // Reached for both outcomes in which the identity changed, published or not, so the journal sync
  // is requested in either case.
  ++imports_;
  requestJournalSync(container_);
  if (outcome == TransferImportOutcome::imported) {
    AppToast::success(this, pick(hu, "This device can now read your encrypted chats and notes",
                                 "Ez az eszköz mostantól olvashatja a titkosított csevegéseidet és jegyzeteidet"));
  } else {
    AppToast::error(this, pick(hu,
                               "This device now uses your account's encryption key, but could not announce it to the "
                               "server yet. It tries again when you send an encrypted message.",
                               "Ez az eszköz mostantól a fiókod titkosítási kulcsát használja, de még nem tudta "
                               "jelezni a szervernek. Újrapróbálja, amikor titkosított üzenetet küldesz."));
  }
  auto& nav = appNavigator();
  // The page closes itself after an import, unless it is the one page the navigator cannot pop.
  if (nav.canPop()) nav.pop();
  co_return true;
}

// Tells three results apart: imported, stored here but not announced, and not stored. An exception
// alone cannot separate the last two, so the key actually held afterwards decides.
Task<TransferImportOutcome> E2eLinkDeviceScreen::importSeed(Bytes seed) {
  auto& e2e = installE2eAccountService(container_);
  // Derived before the seed is moved into the import, because the seed must not be read after that
  // and the comparison below needs the key.
  const Bytes publicKey = e2ecrypto::x25519FromSeed(seed).publicKey;
  try {
    auto t = e2e.importIdentityFromTransfer(std::move(seed));
    co_await std::move(t);
    co_return TransferImportOutcome::imported;
  } catch (const platform::OwnerGone&) {
    // Rethrown ahead of the general handler, so an ended owner stops the flow instead of being
    // taken for a failed import.
    throw;
  } catch (const std::exception&) {
  }
  // A failure after the seed was stored (the publish) still changed this device's identity.
  try {
    auto id = e2e.keys().ensureIdentityKeys();
    const auto record = co_await std::move(id);
    // An equal public key shows that the seed was stored before the error came. A different one
    // means the device still has another identity, and the result is failed.
    if (record.publicKey == publicKey) co_return TransferImportOutcome::identityChangedNotPublished;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  co_return TransferImportOutcome::failed;
}

}  // namespace vantrel
