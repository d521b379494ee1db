/*
 * Builds the board page and turns pointer steps and toolbar presses into calls on the whiteboard
 * notifier. State flows one way: the notifier's view state reaches applyState, which stores it in
 * shown_ and passes it on to the canvas and the toolbar. Pan steps gather points in points_, which
 * the canvas draws while the stroke is unfinished and which panEnd hands over for commit. Work
 * that waits for the server, a dialog or another page runs as a coroutine spawned into tasks_.
 */
#include "application/screens/whiteboard/board_screen.h"

#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <any>
#include <fstream>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/media_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/whiteboard/board_export.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/whiteboard/board_canvas.h"
#include "application/widgets/whiteboard/board_toolbar.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

// The language is read at each call, so labels set in the constructor keep the language that was
// active when the page was built.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

// One picker for the whole process. While it is empty, pickImage chooses by platform.
BoardScreen::ImagePicker& pickerOverride() {
  static BoardScreen::ImagePicker p;
  return p;
}

// The chooser is a local of the coroutine, so it stays alive while the dialog is open and is
// released once the answer is in.
platform::Task<std::optional<std::string>> systemImagePicker(Gtk::Widget* context) {
  const std::string title = tr("Add image layer", "Képréteg hozzáadása");
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(tr("Pictures", "Képek"));
  filter->add_pixbuf_formats();
  chooser->add_filter(filter);
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

// Returns at most the first 16 bytes. The string is cut to what was really read: a 5-byte file
// gives 5 characters, and a file that cannot be opened gives an empty string instead of 16 zero
// bytes.
std::string headOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(16, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

}  // namespace

// Passing an empty function brings back the choice by platform.
void BoardScreen::setImagePickerForTesting(ImagePicker picker) { pickerOverride() = std::move(picker); }

// The canvas and the toolbar must both exist before the provider is watched at the end, because
// the first applyState uses them straight away through canvas_ and toolbar_.
BoardScreen::BoardScreen(std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), scope_(appProviderContainer()), onClose_(std::move(onClose)) {
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("board-page");

  // Header: back, the board badge, the title.
  header_.set_margin_start(12);
  header_.set_margin_end(12);
  header_.set_margin_top(8);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("board-back");
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_relief(Gtk::RELIEF_NONE);
  back->set_tooltip_text(tr("Back", "Vissza"));
  // With onClose_ the page sits inside a panel and is not a route of its own, so popping the
  // navigator there would take away some other page.
  back->signal_clicked().connect([this] {
    if (onClose_) onClose_();
    else popAppRoute(appNavigator());
  });
  auto* badge = Gtk::make_managed<Gtk::Image>();
  badge->set_from_icon_name("applications-graphics-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  badge->set_tooltip_text(tr("Board", "Tábla"));
  auto* title = Gtk::make_managed<Gtk::Label>(tr("Board", "Tábla"));
  title->get_style_context()->add_class("app-bar-title");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_xalign(0);
  header_.pack_start(*back, Gtk::PACK_SHRINK);
  header_.pack_start(*badge, Gtk::PACK_SHRINK);
  header_.pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  pack_start(header_, Gtk::PACK_SHRINK);

  // The error row, only while a load failed.
  errorRow_.set_margin_start(12);
  errorRow_.set_margin_end(12);
  errorText_.set_line_wrap(true);
  errorText_.set_xalign(0);
  retry_.set_label(tr("Retry", "Újra"));
  retry_.signal_clicked().connect([this] { tasks_.spawn(board().load(false)); });
  errorRow_.pack_start(errorText_, Gtk::PACK_EXPAND_WIDGET);
  errorRow_.pack_end(retry_, Gtk::PACK_SHRINK);
  // show_all passes over a no-show-all widget together with its children, so the label and button
  // are shown by hand. Otherwise the row would turn up empty.
  errorText_.show();
  retry_.show();
  errorRow_.set_no_show_all(true);  // shown only while a load failed, whatever shows the page
  pack_start(errorRow_, Gtk::PACK_SHRINK);

  // The canvas card.
  card_.set_shadow_type(Gtk::SHADOW_NONE);
  card_.get_style_context()->add_class("board-card");
  card_.set_margin_start(10);
  card_.set_margin_end(10);
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  canvas_ = Gtk::make_managed<BoardCanvas>();
  body_.add(*canvas_, "board");
  card_.add(body_);
  pack_start(card_, Gtk::PACK_EXPAND_WIDGET);
  canvas_->onDown = [this](double x, double y) { panStart(x, y); };
  canvas_->onMove = [this](double x, double y) { panUpdate(x, y); };
  canvas_->onUp = [this](double, double) { panEnd(); };
  canvas_->setApi(scope_.read(apiClientInputProvider));

  BoardToolbarHandlers h;
  // The tool affects more than the toolbar: strokeWidth depends on it, so the canvas needs new
  // inputs for the stroke preview as well.
  h.toolChanged = [this](BoardTool t) {
    tool_ = t;
    updateToolbar();
    pushCanvasInputs();
  };
  h.colorChanged = [this](BoardColor c) {
    color_ = c;
    updateToolbar();
    pushCanvasInputs();
  };
  h.widthChanged = [this](double w) {
    width_ = w;
    updateToolbar();
    pushCanvasInputs();
  };
  h.undo = [this] {
    // Not awaited; a refusal is only logged.
    tasks_.spawn([this]() -> platform::Task<void> {
      try {
        auto undoing = board().undo();
        co_await std::move(undoing);
      } catch (const std::exception& e) {
        g_debug("Board undo failed: %s", e.what());
      }
    });
  };
  h.exportPng = [this] { tasks_.spawn(exportPng()); };
  h.shareInChat = [this] { tasks_.spawn(shareToChat()); };
  h.addImageLayer = [this] { tasks_.spawn(pickImage()); };
  h.clearMine = [this] {
    // The last argument only describes the call. confirmThen runs it after the user agrees, on the
    // notifier it looks up at that moment.
    tasks_.spawn(confirmThen(tr("Clear my drawings", "Saját rajzok törlése"),
                             tr("Remove all strokes and images you placed on the board?",
                                "Töröljük az összes saját vonaladat és képedet a tábláról?"),
                             true, [](WhiteboardNotifier& b) { return b.clearMine(); }));
  };
  h.startBlank = [this] {
    tasks_.spawn(confirmThen(
        tr("Start blank board", "Üres tábla"),
        tr("Archive the current board and start fresh. You can restore it once unless you start blank again.",
           "Az aktuális tábla archiválása és újrakezdés. Egyszer visszaállítható, hacsak újra nem indítasz üres táblát."),
        true, [](WhiteboardNotifier& b) { return b.blankBoard(); }));
  };
  h.restore = [this] {
    // Checked against the state last shown: with no archive there is nothing to restore, so the
    // question is not even asked.
    if (!shown_.archiveAvailable) return;
    tasks_.spawn(confirmThen(tr("Restore previous board", "Előző tábla visszaállítása"),
                             tr("Replace the current board with the archived version?",
                                "Felülírja az aktuális táblát az archivált verzióval?"),
                             false, [](WhiteboardNotifier& b) { return b.restoreBoard(); }));
  };
  h.clearAll = [this] {
    tasks_.spawn(confirmThen(tr("Clear whole board", "Egész tábla törlése"),
                             tr("Erase everything on the board for everyone? This cannot be undone.",
                                "Mindenki számára törli a teljes táblát? Ez nem vonható vissza."),
                             true, [](WhiteboardNotifier& b) { return b.clearAll(); }));
  };
  toolbar_ = Gtk::make_managed<BoardToolbar>(std::move(h));
  pack_start(*toolbar_, Gtk::PACK_SHRINK);

  // Must come before the first applyState: a Gtk::Stack only switches to a child that is itself
  // visible, so choosing "loading" or "board" earlier would have no effect.
  show_all();
  // Reading the board creates it on first use, which starts its own load.
  applyState(scope_.watch(whiteboardProvider, [this](const BoardViewState& s) { applyState(s); }));
  // Back in the foreground: catch up and announce this client again.
  scope_.listen(appInForegroundInputProvider, [this](const bool*, const bool& fg) {
    if (fg) refreshBoard();
  });
  // Put off until after a frame because the page has no parent window during construction, and
  // refreshBoard would find no size to join with. The lifetime check drops the callback if the
  // page was destroyed first, since it uses `this`.
  platform::state::addPostFrameCallback([this] { refreshBoard(); },
                                        [alive = tasks_.lifetime()] { return !alive.expired(); });
}

// The exists check matters: asking for the notifier creates it, and a closing page should not
// create a board just to leave it.
BoardScreen::~BoardScreen() {
  auto& c = appProviderContainer();
  if (c.exists(whiteboardProvider)) platform::state::notifierOf(c, whiteboardProvider).leave();
}

WhiteboardNotifier& BoardScreen::board() { return platform::state::notifierOf(scope_.container(), whiteboardProvider); }

// Read afresh on each call, so a change of user counts at once. Empty when nobody is signed in,
// which turns off undo and live sending.
std::optional<std::string> BoardScreen::myId() const {
  const auto& me = appProviderContainer().read(signedInUserInputProvider);
  return me ? std::optional<std::string>(me->id) : std::nullopt;
}

// True once the shown board holds at least one committed stroke by this user. Images and the
// unfinished stroke in points_ do not count.
bool BoardScreen::canUndo() const {
  const auto id = myId();
  if (!id) return false;
  return std::any_of(shown_.strokes.begin(), shown_.strokes.end(), [&](const BoardStroke& s) { return s.userId == *id; });
}

// The eraser is twice as wide as the pen: a width of 4 erases with 8. The preview, the live stroke
// and the commit all take their width from here, so they agree.
double BoardScreen::strokeWidth() const { return tool_ == BoardTool::eraser ? width_ * 2 : width_; }

// shown_ is replaced first because pushCanvasInputs and updateToolbar read from it. A sync error
// does not hide the board: the error row appears above whichever child the loading flag selects.
void BoardScreen::applyState(const BoardViewState& s) {
  shown_ = s;
  errorRow_.set_visible(s.syncError.has_value());
  errorText_.set_text(s.syncError.value_or(""));
  body_.set_visible_child(s.loading ? "loading" : "board");
  pushCanvasInputs();
  updateToolbar();
}

// Call this after any change to shown_, the tool, the colour or the width. New points do not need
// it: the canvas holds the address of points_, so the pan steps change the vector and just ask for
// a redraw. points_ must therefore stay the same object for as long as the canvas uses it.
void BoardScreen::pushCanvasInputs() {
  BoardCanvas::Inputs in;
  in.strokes = shown_.strokes;
  in.liveStrokes = shown_.liveStrokes;
  in.images = shown_.images;
  in.referenceViewport = shown_.referenceViewport;
  // Before the page is placed in a window, get_toplevel returns some other widget, the cast gives
  // null and largerThanReference keeps its default.
  if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    int ww = 0, wh = 0;
    w->get_size(ww, wh);
    in.largerThanReference = BoardLayout::compute(0, 0, ww, wh, shown_.referenceViewport).largerThanReference;
  }
  canvas_->setInputs(std::move(in));
  canvas_->setInProgress(&points_, color_, strokeWidth(), tool_);
}

void BoardScreen::updateToolbar() { toolbar_->update(tool_, color_, width_, canUndo(), shown_.archiveAvailable); }

// Loads first, then joins with the window's size. The size is read after the load, so it is the
// one in force when joining. Without a window or a positive size the join is skipped, and an
// exception from the load also ends the task before it.
void BoardScreen::refreshBoard() {
  tasks_.spawn([this]() -> platform::Task<void> {
    auto loading = board().load(true);
    co_await std::move(loading);
    int ww = 0, wh = 0;
    if (auto* w = dynamic_cast<Gtk::Window*>(get_toplevel())) w->get_size(ww, wh);
    if (ww <= 0 || wh <= 0) co_return;
    auto joining = board().join(ww, wh);
    co_await std::move(joining);
  });
}

// A stroke has to begin inside the frame. A press outside adds no point, points_ stays empty, and
// panUpdate ignores the moves that follow even if they enter the frame.
void BoardScreen::panStart(double x, double y) {
  const BoardRect& f = canvas_->layout().frame;
  auto p = BoardLayout::normalizeFrameTouch(x, y, f.width, f.height);
  if (!p) return;
  points_ = {*p};
  canvas_->queue_draw();
}

void BoardScreen::panUpdate(double x, double y) {
  if (points_.empty()) return;
  const BoardRect& f = canvas_->layout().frame;
  auto p = BoardLayout::normalizeFrameTouch(x, y, f.width, f.height);
  if (!p) return;  // outside: skipped, the next inside point joins with a straight segment
  points_.push_back(*p);
  canvas_->queue_draw();
  maybeEmitLive();
}

// Sends the whole stroke so far, so points skipped by the time limit go out with the next send.
// After a send at 0 ms, moves at 20 and 40 ms are held back and one at 50 ms goes out, since 50 is
// not below the gap. lastLiveSend_ is not reset between strokes, so the gap also spans a quick new
// stroke.
void BoardScreen::maybeEmitLive() {
  if (!myId() || points_.size() < 2) return;
  const auto now = platform::clock().steadyNow();
  if (lastLiveSend_ &&
      std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastLiveSend_) < kLiveSendGap)
    return;
  lastLiveSend_ = now;
  // The eraser sends a fixed colour in place of the chosen one. panEnd makes the same choice, so
  // the live and the committed stroke match.
  const BoardColor c = tool_ == BoardTool::eraser ? 0xFFFFFFFF : color_;
  board().emitLiveStroke(c, points_, tool_, strokeWidth());
}

// A tap without movement leaves one point, which is dropped: a stroke needs at least two.
void BoardScreen::panEnd() {
  if (points_.size() < 2) {
    points_.clear();
    canvas_->queue_draw();
    return;
  }
  auto points = std::move(points_);
  // A moved-from vector has no guaranteed content. Clearing it makes points_ surely empty, which
  // panUpdate relies on to ignore moves outside a stroke.
  points_.clear();
  canvas_->queue_draw();
  if (auto id = myId()) board().clearLocalLive(*id);
  const BoardColor c = tool_ == BoardTool::eraser ? 0xFFFFFFFF : color_;
  // Tool, width, colour and points are fixed at pen-up, so changing the toolbar while the commit
  // is under way does not alter this stroke.
  tasks_.spawn([this, c, points = std::move(points), tool = tool_, w = strokeWidth()]() mutable -> platform::Task<void> {
    try {
      auto committing = board().commitStroke(c, std::move(points), tool, w);
      co_await std::move(committing);
    } catch (const std::exception& e) {
      AppToast::error(this, e.what());
    }
  });
}

// The parameters are taken by value because the coroutine goes on after the caller has returned,
// when references to its temporaries would dangle.
platform::Task<void> BoardScreen::confirmThen(std::string title, std::string message, bool destructive,
                                              std::function<platform::Task<nlohmann::json>(WhiteboardNotifier&)> command) {
  auto asking = showAppConfirmDialog(this, title, "OK", message, tr("Cancel", "Mégse"), destructive,
                                     destructive ? "dialog-warning-symbolic" : "dialog-question-symbolic");
  const std::optional<bool> ok = co_await std::move(asking);
  // Covers both a refusal and a dialog closed without an answer, since an empty optional also
  // differs from true.
  if (ok != true) co_return;
  try {
    auto running = command(board());
    co_await std::move(running);
  } catch (const std::exception& e) {
    // The server decides board-wide actions: its refusal is shown, not swallowed.
    AppToast::error(this, e.what());
  }
}

platform::Task<void> BoardScreen::exportPng() {
  auto file = exportBoardPng(canvas_);
  if (!file) co_return;
  auto saving = saveBoardPngToDevice(this, *file);
  co_await std::move(saving);
}

// The file path travels as the page's argument. From then on the share page, or the send it
// starts, removes the file.
platform::Task<void> BoardScreen::shareToChat() {
  auto file = exportBoardPng(canvas_);
  if (!file) co_return;
  const AppPage page{"BoardShareToChatScreen", file->string()};
  auto pushing = pushAppPage(appNavigator(), page);
  co_await std::move(pushing);
}

// Runs in stages that can each end it quietly: no file picked, or the placement page left without
// a result. Only after both does the upload start, and the layer is added last because it needs
// the addresses the upload returns.
platform::Task<void> BoardScreen::pickImage() {
  const std::string title = tr("Add image layer", "Képréteg hozzáadása");
  // Ubuntu Touch picks from its gallery; the desktop (either layout) from a file dialog of images.
  auto picking = pickerOverride()         ? pickerOverride()(this)
                 : isUbuntuTouchSession() ? pickUbuntuTouchImagePath(title, title)
                                          : systemImagePicker(this);
  const std::optional<std::string> path = co_await std::move(picking);
  if (!path) co_return;
  // The reference viewport goes along so that the placement page can work with the same board
  // proportions.
  nlohmann::json arg{{"path", *path},
                     {"viewport", {{"width", shown_.referenceViewport.width}, {"height", shown_.referenceViewport.height}}}};
  const AppPage page{"BoardImagePlacementScreen", arg.dump()};
  auto pushing = pushAppPage(appNavigator(), page);
  std::any result = co_await std::move(pushing);
  // The pointer form of any_cast gives null for an empty or different result instead of throwing,
  // so leaving the page without a placement is not an error.
  const auto* placement = std::any_cast<BoardImagePlacement>(&result);
  if (!placement) co_return;
  const BoardImagePlacement at = *placement;
  AppToast::info(this, tr("Uploading image…", "Kép feltöltése…"));
  try {
    MediaService service(scope_.read(apiClientInputProvider));
    MediaUploadOptions options;
    // Named by what the file is: a JPEG is not announced as a PNG.
    options.fileName = boardImageUploadName(headOf(*path));
    auto uploading = service.uploadFile(*path, options);
    MediaInfo media = co_await std::move(uploading);
    auto adding = board().addImage(media.url, media.thumbUrl, at.x, at.y, at.width, at.height);
    co_await std::move(adding);
    // The uploading message is taken down on success and on failure alike, before the outcome is
    // shown.
    AppToast::hide();
    AppToast::success(this, tr("Image layer added", "Képréteg hozzáadva"));
  } catch (const std::exception& e) {
    AppToast::hide();
    AppToast::error(this, e.what());
  }
}

}  // namespace vantrel
