/*
 * Works out the size and place of the floating video window and keeps the one session it shows.
 * The geometry functions only compute from their arguments. The notifier owns the playing
 * controller while the published session carries a bare pointer to it, so opening, replacing and
 * closing each update both, and destroy the old controller only after the state has moved on.
 * Loading another clip goes through a loader that must be installed first.
 */
#include "application/core/media_viewer/pip_video.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "application/core/chat/bubbles/media_layout.h"

namespace vantrel {

PipSize pipFitInBounds(PipSize size, PipSize bounds, PipInsets insets) {
  const double availW = bounds.width - insets.left - insets.right;
  const double availH = bounds.height - insets.top - insets.bottom;
  if (availW <= 0 || availH <= 0) return size;
  if (size.width <= availW && size.height <= availH) return size;
  // The tighter side decides: 400 x 300 in a free area of 200 x 300 gives min(0.5, 1) = 0.5, so
  // 200 x 150.
  const double k = std::min(availW / size.width, availH / size.height);
  return {size.width * k, size.height * k};
}

PipSize pipScaledSize(PipSize size, double factor) {
  const double f = std::clamp(factor, 1.0, 2.5);
  return {size.width * f, size.height * f};
}

PipOffset pipClampOffset(PipSize bounds, PipOffset offset, PipInsets insets, PipSize size) {
  // The max keeps the upper limit from falling below the inset, since std::clamp needs its low
  // bound not to exceed its high one.
  const double maxLeft = std::max(insets.left, bounds.width - insets.right - size.width);
  const double maxTop = std::max(insets.top, bounds.height - insets.bottom - size.height);
  return {std::clamp(offset.x, insets.left, maxLeft), std::clamp(offset.y, insets.top, maxTop)};
}

PipRect pipResizeRect(PipSize bounds, PipRect rect, PipInsets insets, PipSize thumbSize, double dx, double dy) {
  if (thumbSize.width <= 0 || thumbSize.height <= 0) return rect;
  const double aspect = thumbSize.width / thumbSize.height;
  // The axis moved further drives the width. A 160 x 90 window dragged by (10, 18) follows dy: (90
  // + 18) * 160 / 90 = 192 wide, then 108 high.
  double width = std::abs(dy) > std::abs(dx) ? (rect.height + dy) * aspect : rect.width + dx;
  const double smallest = pipFitInBounds(thumbSize, bounds, insets).width;
  const double largest = pipFitInBounds({thumbSize.width * 2.5, thumbSize.height * 2.5}, bounds, insets).width;
  // In an area too small for the thumb both limits shrink to the same width, and the window cannot
  // be resized.
  width = std::min(std::max(width, smallest), largest);
  const PipSize size{width, width / aspect};
  const PipOffset at = pipClampOffset(bounds, rect.topLeft(), insets, size);
  return {at.x, at.y, size.width, size.height};
}

std::int64_t pipSeekBack(std::int64_t positionMs) { return std::max<std::int64_t>(0, positionMs - 5000); }

double pipEaseOutCubic(double t) {
  const double u = 1 - std::clamp(t, 0.0, 1.0);
  return 1 - u * u * u;
}

PipRect pipLerpRect(const PipRect& a, const PipRect& b, double t) {
  // t is not limited here: values outside 0..1 run past either rectangle.
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.width, b.width), mix(a.height, b.height)};
}

PipSize pipThumbSizeFor(const MediaInfo& media, int videoWidth, int videoHeight, bool compact,
                        double windowShortestSide) {
  // The helper takes the height before the width. Both decoded sides must be known, otherwise the
  // media's own size stands.
  const MediaInfo sized = videoWidth > 0 && videoHeight > 0 ? mediaInfoWithDisplaySize(media, videoHeight, videoWidth) : media;
  std::optional<double> cap;
  if (compact) cap = compactThumbnailCap(windowShortestSide);
  const auto layout = computeChatMediaThumbnailLayout(compact, cap, &sized);
  return {layout.width, layout.height};
}

std::vector<PipVideoClip> galleryPipClips(const std::vector<GalleryMediaItem>& items) {
  std::vector<PipVideoClip> clips;
  for (const auto& item : items)
    if (item.isVideo()) clips.push_back({item.media, item.localPath, item.resolveLocalPath});
  return clips;
}

int galleryPipClipIndex(const std::vector<GalleryMediaItem>& items, std::size_t index) {
  if (index >= items.size() || !items[index].isVideo()) return 0;
  // Counts the videos before the item: in picture, video, picture, video, item 3 becomes clip 1.
  return static_cast<int>(std::count_if(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(index),
                                        [](const GalleryMediaItem& i) { return i.isVideo(); }));
}

PipSession PipSession::copyWith(VideoController* c, int i, bool m, PipSize t) const {
  // The source rectangle and the clip list carry over from the current session.
  PipSession next = *this;
  next.controller = c;
  next.index = i;
  next.muted = m;
  next.thumbSize = t;
  return next;
}

std::optional<PipSession> PipVideoNotifier::build() {
  ref().onDispose([this] {
    hold_.set(false);
    held_.reset();
  });
  return std::nullopt;
}

void PipVideoNotifier::open(std::vector<PipVideoClip> clips, std::unique_ptr<VideoController> controller,
                            PipRect sourceRect, int index, bool muted, PipSize thumbSize) {
  // The old controller stays alive here because the published state still points at it until
  // setState replaces it.
  auto previous = std::move(held_);
  held_ = std::move(controller);
  setState(PipSession{.controller = held_.get(),
                      .sourceRect = sourceRect,
                      .thumbSize = thumbSize,
                      .muted = muted,
                      .clips = std::move(clips),
                      .index = index});
  // After the new session is out, so no view draws a destroyed video.
  previous.reset();
}

void PipVideoNotifier::replace(std::unique_ptr<VideoController> controller, int index, bool muted, PipSize thumbSize) {
  if (!state()) return;  // the given controller goes with this scope
  auto previous = std::move(held_);
  held_ = std::move(controller);
  setState(state()->copyWith(held_.get(), index, muted, thumbSize));
  previous.reset();
}

void PipVideoNotifier::close() {
  // Taking the controller first makes controller() return null before the state is cleared; the
  // video itself is destroyed after that.
  auto taken = std::move(held_);
  setState(std::nullopt);
  taken.reset();
  hold_.set(false);
}

const platform::state::NotifierProvider<PipVideoNotifier> pipVideoProvider({.name = "pipVideo"});

namespace {
PipClipLoader& clipLoader() {
  static PipClipLoader loader;
  return loader;
}
}  // namespace

void installPipClipLoader(PipClipLoader loader) { clipLoader() = std::move(loader); }

platform::Task<std::unique_ptr<VideoController>> loadPipClip(PipVideoClip clip) {
  // This is no coroutine, so without a loader the exception leaves the call itself, before there
  // is a task to await.
  if (!clipLoader()) throw std::runtime_error("No video loader");
  return clipLoader()(std::move(clip));
}

}  // namespace vantrel
