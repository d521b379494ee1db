// What stays resident after a newcomer's first roads through the app, against the same program
// left idle as long. One process per figure (bench/memory/run_roads.sh alternates them):
//
//   idle   the signed-in session's stored conversation list and the app's overlay host in a
//          window, then SETTLE seconds of an idle main loop;
//   roads  the same, then CHATS chats opened one after another with the chat page (each chat's
//          pictures, stickers, a video poster, a PDF and the other file cards among its
//          messages, read from the local database as the app does), each scrolled from its
//          newest message to its oldest and closed; the picture of each chat opened in the
//          media gallery and closed; every page of the PDF rendered as the viewer does; then
//          SETTLE seconds of an idle main loop, as a user who goes back home and waits. With
//          ROADS_VIDEO=FILE a video is also cut, given its poster and prepared for sending first.
//
// Prints one JSON line: VmRSS after the wait, and for roads the peak and the figure right after
// the last page closed. The pictures are camera-sized JPEGs (4032 x 3024), a chat's two its own.
//
// Usage: roads_bench idle|roads [CHATS] [SETTLE_S]
// ROADS_SMAPS=FILE keeps /proc/self/smaps after the wait, ROADS_MALLOC_INFO=FILE writes malloc_info there after the wait; ROADS_TRIM_PROBE=1 then trims
// the heap itself and prints what is left (probe_trimmed_kb), a look at what glibc kept.
#include <gtkmm.h>

#include <cairo-pdf.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/file_cards/pdf_first_page.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/core/upload/upload_video_settings.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/camera/capture_video_trim.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "bench/lib/frame_timing.h"
#include "bench/lib/stored_session.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/task.h"
#include "platform/async/worker_pool.h"
#include "platform/state/state.h"
#include "platform/system/heap_release.h"
#include "tests/application/widgets/bubbles/bubble_gallery_cases.h"
#include "tests/support/no_keyring.h"

namespace {

using namespace benchlib;

constexpr int kRoadsPhotoW = 4032, kRoadsPhotoH = 3024;
constexpr int kRoadsMessages = 240;

std::string roadsChatId(int i) { return "r" + std::to_string(i + 1); }

// A camera-sized picture: gradients, a grid and grain, different for each seed.
void writeRoadsPhoto(const std::string& path, guint32 seed) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kRoadsPhotoW, kRoadsPhotoH);
  guint8* px = gdk_pixbuf_get_pixels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < kRoadsPhotoH; ++y)
    for (int x = 0; x < kRoadsPhotoW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>((seed >> 24) % 17) - 8;
      guint8* p = px + y * stride + x * 3;
      const bool grid = (x % 211 < 2) || (y % 173 < 2);
      auto c = [&](int v) { return static_cast<guint8>(std::clamp(v + n, 0, 255)); };
      p[0] = grid ? 240 : c(x * 200 / kRoadsPhotoW + 30);
      p[1] = grid ? 240 : c(y * 200 / kRoadsPhotoH + 20);
      p[2] = grid ? 240 : c(((x / 7) ^ (y / 5)) & 0x7F);
    }
  gdk_pixbuf_save(pb, path.c_str(), "jpeg", nullptr, "quality", "85", nullptr);
  g_object_unref(pb);
}

// Twelve A4 pages of text with a picture on each.
void writeRoadsPdf(const std::string& path, const std::string& photo) {
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t* cr = cairo_create(pdf);
  GdkPixbuf* pic = gdk_pixbuf_new_from_file_at_scale(photo.c_str(), 800, -1, TRUE, nullptr);
  for (int page = 0; page < 12; ++page) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (int line = 0; line < 40; ++line) {
      cairo_move_to(cr, 40, 60 + line * 14);
      cairo_show_text(cr, ("Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) +
                           ": the quick brown fox jumps over the lazy dog").c_str());
    }
    if (pic) {
      cairo_save(cr);
      cairo_translate(cr, 40, 640);
      cairo_scale(cr, 0.6, 0.6);
      gdk_cairo_set_source_pixbuf(cr, pic, 0, 0);
      cairo_rectangle(cr, 0, 0, 800, 300);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    cairo_show_page(cr);
  }
  if (pic) g_object_unref(pic);
  cairo_destroy(cr);
  cairo_surface_destroy(pdf);
}

struct RoadsFiles {
  std::string photoA, photoB, pdf;
};

// The chat's messages, newest first: every kind of the bubble gallery and of the file cards in
// turn, over the chat's own files.
std::vector<vantrel::Message> roadsMessages(const std::string& chat, const RoadsFiles& files) {
  std::vector<vantrel::Message> kinds;
  auto take = [&](const std::vector<bubblegallery::Case>& cases) {
    for (const auto& c : cases) {
      if (c.input.mosaicMessages.empty()) {
        if (c.input.message) kinds.push_back(*c.input.message);
        continue;
      }
      for (const auto& member : c.input.mosaicMessages) kinds.push_back(*member);
    }
  };
  take(bubblegallery::galleryCases(files.photoA, files.photoB));
  take(bubblegallery::fileCardCases({.pdf = files.pdf, .epub = "", .apk = "", .icon = ""}));
  std::vector<vantrel::Message> out;
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  for (int i = 0; i < kRoadsMessages; ++i) {
    vantrel::Message m = kinds[static_cast<std::size_t>(i) % kinds.size()];
    m.id = chat + "m" + std::to_string(i);
    m.clientSendId.reset();
    m.conversationId = chat;
    m.createdAt = now - std::chrono::minutes(5) * i;
    out.push_back(std::move(m));
  }
  return out;
}

void drainRoadsLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// An idle main loop for `seconds`: its timers (the heap's release among them) run as they would.
void idleFor(double seconds) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  while (g_get_monotonic_time() < end) {
    auto* timeout = g_timeout_source_new(50);
    g_source_set_callback(timeout, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timeout, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    drainRoadsLoop();
  }
}

void openChatRoad(FrameWindow& frame, vantrel::AppOverlayHost& host, platform::state::ProviderContainer& container,
                  const std::string& id) {
  auto* screen = new vantrel::ChatScreen(id, false);
  frame.timeToFirstFrame([&] { host.add(*screen); },
                         [&] { return screen->list().rowOf(id + "m0") != nullptr; });
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(id));
  const auto state = [&]() -> const vantrel::ChatState& { return container.read(vantrel::chatProvider(id)); };
  pumpUntilWithin([&] { return !state().loading && !chat.reloadRunning(); }, 30);
  // One sweep from the newest message to the oldest, loading the older pages as the list nears
  // its end; each frame binds and draws what came into view, and its pictures decode before the
  // next.
  SweepHooks hooks;
  hooks.beforeFrame = [&] {
    const auto& images = screen->bubbles().images;
    pumpUntilWithin([&] { return !images || images->pending() == 0; }, 10);
    drainRoadsLoop();
    return 0.0;
  };
  hooks.grewAtOldestEnd = [&] {
    const std::size_t before = state().messages.size();
    const auto settled = [&] { return !screen->controller().loadMoreInFlight() && !state().loadingMore; };
    if (settled() && state().hasMore) screen->controller().onScroll();
    pumpUntilWithin(settled, 30);
    return state().messages.size() > before;
  };
  {
    FrameClockHold hold(frame.window);
    SweepStepper<vantrel::ListScrollController> sweep(frame.window, screen->list().scroll(), 400, std::move(hooks));
    do {
      sweep.frame();
    } while (!sweep.done(1));
  }
  host.remove();
  delete screen;
  drainRoadsLoop();
}

void galleryRoad(FrameWindow& frame, const std::string& photo) {
  vantrel::GalleryMediaItem item;
  item.id = photo;
  item.type = "image";
  item.media.mimeType = "image/jpeg";
  item.media.width = kRoadsPhotoW;
  item.media.height = kRoadsPhotoH;
  item.localPath = photo;
  auto* gallery = new vantrel::MediaGalleryScreen(vantrel::MediaGalleryScreen::Options{.items = {item}}, nullptr);
  frame.timeToFirstFrame(
      [&] {
        frame.window.add(*gallery);
        gallery->show_all();
      },
      [&] { return gallery->pictureDrawn(); });
  pumpUntilWithin([&] { return gallery->pictureShown(); }, 10);
  frame.window.remove();
  delete gallery;
  drainRoadsLoop();
}

// Every page as the in-app viewer renders it, on a worker as it does.
void pdfRoad(const std::string& pdf) {
  auto work = platform::runInWorker([pdf] {
    std::size_t bytes = vantrel::renderPdfFirstPagePng(pdf).value_or("").size();
    for (int i = 0, n = vantrel::pdfPageCount(pdf); i < n; ++i) bytes += vantrel::renderPdfPagePng(pdf, i, 1080).value_or("").size();
    return bytes;
  });
  platform::blockOn(std::move(work), std::chrono::seconds(60));
}

// A video sent as the app sends one: the capture preview's cut (all but the first second), its
// poster frame, then the upload's preparation (probed, and re-encoded to the quality preset),
// each through the app's own media tools; the files made are removed again.
void videoRoad(const std::string& video) {
  vantrel::installGstMediaTools();
  auto work = [](std::string video) -> platform::Task<std::size_t> {
    const auto dims = co_await vantrel::probeVideoFileDimensions(video);
    const std::string cut =
        co_await vantrel::trimCapturedVideo(video, 1000, dims.durationMs.value_or(10'000), vantrel::UploadVideoQuality::hd);
    const auto poster = co_await vantrel::extractVideoThumbJpegBytes(cut, 720);
    const auto prepared = co_await vantrel::prepareFileForUpload(cut, platform::CancellationToken{}, nullptr);
    if (prepared.temporary) std::filesystem::remove(prepared.path);
    if (cut != video) std::filesystem::remove(cut);
    co_return poster ? poster->size() : 0;
  };
  const std::size_t posterBytes = platform::blockOn(work(video), std::chrono::seconds(120));
  if (posterBytes == 0) std::fprintf(stderr, "the video road made no poster frame\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "roads";
  const int chats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
  const double settle = argc > 3 ? std::atof(argv[3]) : 8;
  if (mode != "idle" && mode != "roads") {
    std::fprintf(stderr, "usage: roads_bench idle|roads [CHATS] [SETTLE_S]\n");
    return 2;
  }
  // The heap's settings of the program's own start.
  platform::keepHeapThresholdsFixed();
  auto app = Gtk::Application::create("one.brennic.bench.memory_roads", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  brennic_ui::setAssetsRoot(VANTREL_BENCH_ASSETS);
  const auto dir = std::filesystem::temp_directory_path() / ("roads_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  // The files and the stored chats exist before the program's own figures begin, in both modes.
  std::vector<RoadsFiles> files;
  {
    vantrel::LocalDb db(dir.string());
    platform::blockOn(db.init());
    std::vector<nlohmann::json> conversations;
    for (int i = 0; i < chats; ++i) {
      RoadsFiles f{(dir / ("a" + std::to_string(i) + ".jpg")).string(), (dir / ("b" + std::to_string(i) + ".jpg")).string(),
                   (dir / ("doc" + std::to_string(i) + ".pdf")).string()};
      if (mode == "roads") {
        writeRoadsPhoto(f.photoA, 11u + static_cast<guint32>(i));
        writeRoadsPhoto(f.photoB, 911u + static_cast<guint32>(i));
        writeRoadsPdf(f.pdf, f.photoA);
      }
      platform::blockOn(db.upsertMessageRecords(roadsMessages(roadsChatId(i), f)));
      conversations.push_back({{"id", roadsChatId(i)}, {"type", "group"}, {"name", "Chat " + std::to_string(i + 1)},
                               {"members", {"me", "peer"}}});
      files.push_back(f);
    }
    platform::blockOn(db.saveSnapshot(vantrel::ConversationsNotifier::kSnapshotKey, conversations));
  }

  FrameWindow frame;
  // Signed in as "me" over the local database, as the tests stand in for the session; no REST
  // client or socket, so the stored pages answer.
  vantrel::AppSecureStorage storage{std::make_unique<testsupport::NoKeyring>()};
  auto& container = vantrel::appProviderContainer();
  benchlib::openStoredSession(container, storage, dir, roadsChatId(chats - 1));
  auto* host = Gtk::make_managed<vantrel::AppOverlayHost>();
  frame.window.add(*host);
  host->show();
  drainRoadsLoop();
  const long startKb = statusKb("VmRSS");

  long afterWorkKb = -1;
  if (mode == "roads") {
    // ROADS_ONLY=chat|gallery|pdf|video takes one kind of road alone, to see what each leaves.
    const std::string only = g_getenv("ROADS_ONLY") ? g_getenv("ROADS_ONLY") : "";
    const auto takes = [&](const char* road) { return only.empty() || only == road; };
    for (int i = 0; i < chats; ++i) {
      if (takes("chat")) openChatRoad(frame, *host, container, roadsChatId(i));
      frame.window.remove();
      if (takes("gallery")) galleryRoad(frame, files[static_cast<std::size_t>(i)].photoA);
      frame.window.add(*host);
      if (takes("pdf")) pdfRoad(files[static_cast<std::size_t>(i)].pdf);
    }
    // ROADS_VIDEO=FILE (an MP4; run_roads.sh makes a 1080p one) sends it once the chats are done.
    if (const char* video = g_getenv("ROADS_VIDEO"); video && *video && takes("video")) videoRoad(video);
    afterWorkKb = statusKb("VmRSS");
  }
  idleFor(settle);
  const long settledKb = statusKb("VmRSS"), anonKb = statusKb("RssAnon"), fileKb = statusKb("RssFile");
  // A look at what is left (not a figure): the allocator's own account, and what a trim by the
  // benchmark itself would still give back, i.e. free memory the program left resident.
  if (const char* path = g_getenv("ROADS_MALLOC_INFO")) {
    if (FILE* f = std::fopen(path, "w")) {
      malloc_info(0, f);
      std::fclose(f);
    }
  }
  if (const char* path = g_getenv("ROADS_SMAPS")) {
    std::ifstream in("/proc/self/smaps");
    std::ofstream(path) << in.rdbuf();
  }
  long trimmedKb = -1;
  if (g_getenv("ROADS_TRIM_PROBE")) {
    malloc_trim(0);
    trimmedKb = statusKb("VmRSS");
  }
  std::printf("{\"mode\": \"%s\", \"video\": %s, \"chats\": %d, \"start_kb\": %ld, \"after_work_kb\": %ld, \"settled_kb\": %ld, "
              "\"peak_kb\": %ld, \"anon_kb\": %ld, \"file_kb\": %ld, \"probe_trimmed_kb\": %ld}\n",
              mode.c_str(), mode == "roads" && g_getenv("ROADS_VIDEO") ? "true" : "false", chats, startKb, afterWorkKb, settledKb, statusKb("VmHWM"), anonKb, fileKb, trimmedKb);
  std::fflush(stdout);
  // ROADS_EXIT_SETTLED=1 ends here, without tearing down: a heap profiler then reports what the
  // settled program held as its leaks.
  if (g_getenv("ROADS_EXIT_SETTLED")) _exit(0);
  frame.window.remove();
  container.dispose();
  std::filesystem::remove_all(dir);
  return 0;
}
