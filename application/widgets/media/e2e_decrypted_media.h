#pragma once
// Encrypted media cannot go to an ordinary network picture: its URL serves a blob. These views
// show such media from the sender's cleartext thumbnail, from the decrypted picture, or from a
// poster frame of the decrypted video, fetched through the media cache (decrypt gate, normal
// priority), remembered in the display cache, with a placeholder while loading or after a
// failure. The chat bubbles' pictures take the same loads (`loadE2eMediaThumbEntry`).
#include <gtkmm/drawingarea.h>
#include <gtkmm/stack.h>

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/models/chat/media_info.h"
#include "application/widgets/media/offline_media_placeholder.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

enum class E2eMediaFit { cover, contain };

struct E2eMediaViewSettings {
  MediaInfo media;
  OfflineMediaKind kind = OfflineMediaKind::image;
  double borderRadius = 10;
  std::optional<double> width, height;
  E2eMediaFit fit = E2eMediaFit::cover;
  bool compact = false;
};

bool e2eMediaIsVideo(const MediaInfo& media, OfflineMediaKind kind);
// The extension that matches the media's type (".mp4", ".png", ".jpg", ".pdf", … or from its name,
// else ".bin").
std::string e2eDecryptedFileExtension(const MediaInfo& media);
// `file` when its name already ends with that extension, else its copy "e2e_<name><ext>" beside it
// (made once, on a worker, exclusive and private).
platform::Task<std::filesystem::path> e2eDecryptedFileWithExtension(std::filesystem::path file, MediaInfo media);
// width (240 when none) × ratio (2 when none), rounded, clamped to 128..720.
int e2ePosterWidth(std::optional<double> width, std::optional<double> deviceRatio);

enum class E2eMediaViewKind { chatImage, videoThumb };
struct E2eMediaThumbChoice {
  E2eMediaViewKind view;
  MediaInfo media;  // the thumbnail's descriptor when a cleartext one is shown
  std::string key;  // "e2e-vt-…", "e2e-it-…", "e2e-v-…", "e2e-i-…"
};
E2eMediaThumbChoice chooseE2eMediaThumb(const MediaInfo& media, OfflineMediaKind kind);

// The loads of the views, each ending in the display cache. `api` null: the session's client.
platform::Task<E2eMediaDisplayEntry> loadE2eDecryptedImage(std::shared_ptr<ApiClient> api, MediaInfo media);
// StateError "video thumb empty" when no frame comes.
platform::Task<E2eMediaDisplayEntry> loadE2eVideoPoster(std::shared_ptr<ApiClient> api, MediaInfo media, int posterWidth);
// The display cache's entry when valid, else the chosen load.
platform::Task<E2eMediaDisplayEntry> loadE2eMediaThumbEntry(std::shared_ptr<ApiClient> api, MediaInfo media,
                                                            OfflineMediaKind kind, int posterWidth);

// A decoded picture drawn into its box (cover or contain) with rounded corners.
class E2eMediaPicture : public Gtk::DrawingArea {
 public:
  E2eMediaPicture();
  ~E2eMediaPicture() override;
  void setSurface(cairo_surface_t* surface);  // takes ownership; null clears
  void setLook(E2eMediaFit fit, double borderRadius);
  bool hasSurface() const { return surface_ != nullptr; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  cairo_surface_t* surface_ = nullptr;
  E2eMediaFit fit_ = E2eMediaFit::cover;
  double radius_ = 10;
};

// What the three stateful views share: the placeholder or the picture, the loading and failed
// flags, and the generation that drops a load overtaken by a newer one or by the view's end.
class E2eMediaViewBase : public Gtk::Stack {
 public:
  ~E2eMediaViewBase() override;
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool showsPicture() const { return picture_.hasSurface() && !loading_ && !failed_; }
  int generation() const { return generation_; }
  // The loads started so far (cache hits included) and those that reached the network.
  int loads() const { return loads_; }

 protected:
  E2eMediaViewBase(OfflineMediaKind kind, const E2eMediaViewSettings& look);
  void applyLook(OfflineMediaKind kind, const E2eMediaViewSettings& look);
  void setLoading();
  void setFailed();
  // Shows bytes or the file; an undecodable picture ends in the idle placeholder.
  platform::Task<void> show(E2eMediaDisplayEntry entry, int generation);
  void loadAfterFirstFrame();
  virtual platform::Task<void> load() = 0;
  int posterWidth() const;
  void refresh();

  OfflineMediaKind kind_;
  E2eMediaViewSettings look_;
  bool loading_ = true;
  bool failed_ = false;
  int generation_ = 0;
  int loads_ = 0;
  OfflineMediaPlaceholder placeholder_;
  E2eMediaPicture picture_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

// The two decrypted views' shared life: the display cache's entry shown at once, else a load
// after the first frame; new settings load again unless the URL, key and nonce are all the same;
// a load shows a valid cached entry, or fetches (`fetch`) and shows its result, or ends failed.
class E2eDecryptedMediaView : public E2eMediaViewBase {
 public:
  void setSettings(E2eMediaViewSettings settings);
  const E2eMediaViewSettings& settings() const { return look_; }

 protected:
  // `fixedKind`: the placeholder's kind whatever the settings say. `slot`: the display cache's
  // slot, whose entries count only with bytes.
  E2eDecryptedMediaView(std::optional<OfflineMediaKind> fixedKind, const E2eMediaViewSettings& settings,
                        std::optional<std::string> slot);
  platform::Task<void> load() final;
  // Fetches, decrypts and stores the item in the display cache.
  virtual platform::Task<E2eMediaDisplayEntry> fetch(MediaInfo media) = 0;

 private:
  std::optional<E2eMediaDisplayEntry> cached() const;
  std::optional<OfflineMediaKind> fixedKind_;
  std::optional<std::string> slot_;
};

class E2eDecryptedChatImage : public E2eDecryptedMediaView {
 public:
  explicit E2eDecryptedChatImage(E2eMediaViewSettings settings);

 protected:
  platform::Task<E2eMediaDisplayEntry> fetch(MediaInfo media) override;
};

class E2eDecryptedVideoThumb : public E2eDecryptedMediaView {
 public:
  explicit E2eDecryptedVideoThumb(E2eMediaViewSettings settings);  // the kind is always video

 protected:
  platform::Task<E2eMediaDisplayEntry> fetch(MediaInfo media) override;
};

// A poster frame of a video already on this device; nothing is cached.
class LocalVideoThumb : public E2eMediaViewBase {
 public:
  LocalVideoThumb(std::filesystem::path path, double width, double height, E2eMediaFit fit = E2eMediaFit::cover);
  void setPath(std::filesystem::path path);

 protected:
  platform::Task<void> load() override;

 private:
  std::filesystem::path path_;
};

// The view for an encrypted media item (managed); its name is the item's identity key.
Gtk::Widget* makeE2eDecryptedMediaThumb(const E2eMediaViewSettings& settings);

}  // namespace vantrel
