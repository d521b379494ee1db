// The map's hot path: a pan across a screen of tiles and a zoom through two levels, every tile
// read from the warm disk tile cache (the in-memory set is kept small, so tiles entering the
// view come off the disk), each frame painted into an image as the window would. Beside it, in
// alternating rounds, the same pan over one plain picture of the same size: the drawing floor,
// and the pan again with a half-transparent overlay layer over every tile (the pet maps' garden
// picture, where the garden fills the view). Prints per round the frame time median and p99 of
// each, and the ratios to the floor.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/widgets/map/map_tile_store.h"
#include "application/widgets/map/map_view.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/clock.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 430, kHeight = 900, kFrames = 240, kRounds = 5;

std::string tileUrl(int z, int x, int y) {
  return "http://bench.invalid/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
}
std::string overlayUrl(int z, int x, int y) {
  return "http://bench.invalid/garden/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
}

// An overlay tile: transparent but for a lawn patch with stripes, as a garden's edge would be.
std::string overlayPng(int x, int y) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 256, 256);
  auto cr = Cairo::Context::create(surface);
  for (int i = 0; i < 256; i += 16) {
    cr->set_source_rgba(0.45, 0.68, 0.32 + ((i / 16 + x + y) % 2) * 0.05, 1);
    cr->rectangle(i, 24 + (x % 3) * 10, 16, 200);
    cr->fill();
  }
  std::string bytes;
  surface->write_to_png_stream([&bytes](const unsigned char* data, unsigned int length) {
    bytes.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  });
  return bytes;
}

// A tile with some texture, so the PNG decoder has real work.
std::string tilePng(int z, int x, int y) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 256, 256);
  auto cr = Cairo::Context::create(surface);
  cr->set_source_rgb(0.55 + (x % 7) * 0.05, 0.6 + (y % 5) * 0.06, 0.5 + (z % 3) * 0.1);
  cr->paint();
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(6);
  for (int i = 0; i < 256; i += 48) {
    cr->move_to(i + (x % 3) * 7, 0);
    cr->line_to(i + (y % 3) * 11, 256);
    cr->move_to(0, i);
    cr->line_to(256, i + (x % 5) * 3);
  }
  cr->stroke();
  std::string bytes;
  surface->write_to_png_stream([&bytes](const unsigned char* data, unsigned int length) {
    bytes.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  });
  return bytes;
}

struct Figures {
  double median = 0, p99 = 0;
};
Figures figures(const std::vector<double>& v) { return {benchlib::percentile(v, 0.5), benchlib::percentile(v, 0.99)}; }

// Every tile the pan and the zoom will meet goes into the disk cache first.
void warm(MapView& view, KittenMapTileCache& disk) {
  auto v = view.viewport();
  const auto now = platform::clock().wallNow();
  for (double z : {17.0, 18.0, 19.0})
    for (int step = 0; step <= kFrames; step += 8) {
      MapViewport at{v.center, z, 0, double(kWidth), double(kHeight)};
      const MapPoint c = mapWorldPixelAt(v.center, z);
      at.center = mapLatLngAtWorld(c.x + step * 4.0, c.y + step * 2.0, z);
      for (const auto& t : mapViewTiles(at, 20, 2)) {
        const auto url = tileUrl(t.zoom, t.column, t.row);
        if (!disk.get(url, now)) disk.put(url, tilePng(t.zoom, t.column, t.row), now);
        const auto garden = overlayUrl(t.zoom, t.column, t.row);
        if (!disk.get(garden, now)) disk.put(garden, overlayPng(t.column, t.row), now);
      }
    }
}

void settle(MapView& view, MapTileStore& store) {
  view.requestTilesNow();
  benchlib::pumpUntilWithin([&] { return store.loading() == 0; }, 30);
}

std::vector<double> mapPan(MapView& view, MapTileStore& store, Cairo::RefPtr<Cairo::Context> cr) {
  std::vector<double> out;
  view.moveTo({47.5153, 18.9790}, 18);
  settle(view, store);
  for (int i = 0; i < kFrames; ++i) {
    const auto start = benchlib::Clock::now();
    view.panBy(-4, -2);
    settle(view, store);  // tiles entering the view come off the disk
    view.paint(cr, kWidth, kHeight);
    out.push_back(benchlib::ms(benchlib::Clock::now() - start));
  }
  return out;
}

std::vector<double> mapZoom(MapView& view, MapTileStore& store, Cairo::RefPtr<Cairo::Context> cr) {
  std::vector<double> out;
  view.moveTo({47.5153, 18.9790}, 17);
  settle(view, store);
  for (int i = 0; i < kFrames; ++i) {
    const auto start = benchlib::Clock::now();
    view.zoomAround(i < kFrames / 2 ? 2.0 / (kFrames / 2) : -2.0 / (kFrames / 2), {kWidth / 2.0, kHeight / 2.0});
    settle(view, store);
    view.paint(cr, kWidth, kHeight);
    out.push_back(benchlib::ms(benchlib::Clock::now() - start));
  }
  return out;
}

// The floor: one picture of the view's size moved by the same steps.
std::vector<double> plainPan(Cairo::RefPtr<Cairo::ImageSurface> picture, Cairo::RefPtr<Cairo::Context> cr) {
  std::vector<double> out;
  double x = 0, y = 0;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = benchlib::Clock::now();
    x -= 4;
    y -= 2;
    cr->set_source_rgb(0.88, 0.88, 0.88);
    cr->paint();
    cr->set_source(picture, std::fmod(x, kWidth), std::fmod(y, kHeight));
    cr->paint();
    out.push_back(benchlib::ms(benchlib::Clock::now() - start));
  }
  return out;
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  Gtk::Main::init_gtkmm_internals();
  const fs::path dir = fs::temp_directory_path() / ("map-bench-" + std::to_string(::getpid()));
  setKittenMapTileCacheForTesting(dir);
  auto disk = kittenMapTileCache();
  // A small in-memory set: the pan keeps reading newly met tiles from the disk.
  auto store = std::make_shared<MapTileStore>(48);
  MapView view(store);
  // Laid out at the phone's size, as on screen (the view asks for what its allocation shows).
  Gtk::OffscreenWindow window;
  view.set_size_request(kWidth, kHeight);
  window.add(view);
  window.show_all();
  // The overlay's pan has a view of its own whose memory holds the same margin over two layers.
  auto gardenStore = std::make_shared<MapTileStore>(96);
  MapView gardenView(gardenStore);
  Gtk::OffscreenWindow gardenWindow;
  gardenView.set_size_request(kWidth, kHeight);
  gardenWindow.add(gardenView);
  gardenWindow.show_all();
  benchlib::pumpUntilWithin(
      [&] { return view.get_allocated_width() == kWidth && gardenView.get_allocated_width() == kWidth; }, 10);
  const MapTileLayer base{.id = "bench", .url = tileUrl, .nativeMaxZoom = 20, .buffer = 1, .debounceMs = 0};
  view.setBaseLayer(base);
  gardenView.setBaseLayer(base);
  view.moveTo({47.5153, 18.9790}, 18);
  warm(view, *disk);
  auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(target);
  auto picture = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWidth, kHeight);
  {
    auto pc = Cairo::Context::create(picture);
    view.paint(pc, kWidth, kHeight);
  }
  const MapTileLayer overlay{.id = "bench-garden", .url = overlayUrl, .nativeMaxZoom = 23, .buffer = 1, .debounceMs = 0};
  std::printf(
      "round pan_median_ms pan_p99_ms zoom_median_ms zoom_p99_ms floor_median_ms floor_p99_ms disk_tiles "
      "overlay_pan_median_ms overlay_pan_p99_ms\n");
  for (int round = 1; round <= kRounds; ++round) {
    const auto floor = figures(plainPan(picture, cr));
    const auto pan = figures(mapPan(view, *store, cr));
    const auto zoom = figures(mapZoom(view, *store, cr));
    gardenView.setTileOverlay(overlay);
    const auto overlaid = figures(mapPan(gardenView, *gardenStore, cr));
    std::printf("%d %.3f %.3f %.3f %.3f %.3f %.3f %zu %.3f %.3f\n", round, pan.median, pan.p99, zoom.median, zoom.p99,
                floor.median, floor.p99, store->fromDisk(), overlaid.median, overlaid.p99);
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return store->fromNetwork() == 0 && gardenStore->fromNetwork() == 0 ? 0 : 2;  // every tile came from the disk
}
