#pragma once
// The clipboard offer of the composer: a link that fills the whole clipboard text, or image
// files on the clipboard. Each content is offered for at most 60 s from when it was first seen,
// at most 20 s after it was used, and not again once withdrawn until the clipboard changes.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class ComposerClipboardKind { none, url, image };

struct ComposerClipboardOffer {
  ComposerClipboardKind kind = ComposerClipboardKind::none;
  std::string url;
  static ComposerClipboardOffer link(std::string u) { return {ComposerClipboardKind::url, std::move(u)}; }
  static ComposerClipboardOffer image() { return {ComposerClipboardKind::image, {}}; }
  bool operator==(const ComposerClipboardOffer&) const = default;
};

using ClipboardTime = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::seconds kClipboardOfferLife{60};
inline constexpr std::chrono::seconds kClipboardOfferAfterUse{20};

ClipboardTime clipboardChipHideAt(ClipboardTime firstSeen, std::optional<ClipboardTime> usedAt);
bool clipboardChipShouldHide(ClipboardTime firstSeen, ClipboardTime now, std::optional<ClipboardTime> usedAt);
// The text without a scheme added, when it is one whole link; else none.
std::optional<std::string> clipboardUrlIfWhole(std::string_view text);
bool clipboardPathIsImage(std::string_view path);

// How the offer reads the clipboard; the composer's widgets install the display's clipboard.
class ComposerClipboardSource {
 public:
  virtual ~ComposerClipboardSource() = default;
  virtual platform::Task<std::vector<std::string>> filePaths() = 0;
  virtual platform::Task<std::optional<std::string>> plainText() = 0;
};
void setComposerClipboardSource(std::shared_ptr<ComposerClipboardSource> source);
std::shared_ptr<ComposerClipboardSource> composerClipboardSource();

class ComposerClipboardPeekNotifier : public platform::state::Notifier<ComposerClipboardOffer> {
 public:
  ComposerClipboardOffer build() override;
  platform::Task<void> refresh();
  void markUsed();

  // The step of refresh after the read, for tests and for callers that already read.
  void applyOffer(const ComposerClipboardOffer& offer, const std::string& signature);

 private:
  void scheduleHide();
  void suppressCurrent();
  void publish(const ComposerClipboardOffer& offer);

  bool refreshing_ = false;
  std::optional<std::string> current_;
  std::optional<std::string> suppressed_;
  std::optional<ClipboardTime> firstSeen_;
  std::optional<ClipboardTime> usedAt_;
  platform::Timer hide_;
};

extern const platform::state::NotifierProvider<ComposerClipboardPeekNotifier> composerClipboardPeekProvider;

}  // namespace vantrel
