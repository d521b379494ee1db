/*
 * Decides what the composer offers from the clipboard and when the offer goes away. refresh reads
 * the file paths first, and the text only when no image is among them, then hands the result to
 * applyOffer with a signature of the content. The signature is compared with the current and the
 * withdrawn one, which settles whether the time starts anew, runs on or the content stays hidden.
 * A single timer withdraws the offer, and markUsed sets a new end within the same limit.
 */
#include "application/core/chat/composer/clipboard_offer.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "application/core/chat/composer/text_units.h"
#include "application/core/common/text_trim.h"
#include "platform/async/clock.h"
#include "platform/async/guarded.h"

namespace vantrel {

using composer_text::isChatWhitespace;
using composer_text::trimmed;

namespace {

std::shared_ptr<ComposerClipboardSource>& sourceSlot() {
  static std::shared_ptr<ComposerClipboardSource> s;
  return s;
}

bool isLabel(std::string_view l) {
  if (l.empty() || l.size() > 63) return false;
  for (char c : l)
    if (!g_ascii_isalnum(c) && c != '-') return false;
  return g_ascii_isalnum(l.front()) && g_ascii_isalnum(l.back());
}

bool looksLikeHost(std::string host) {
  host = asciiLowered(host);
  if (host.starts_with("www.")) host = host.substr(4);
  if (host.empty()) return false;
  std::vector<std::string> labels;
  std::size_t pos = 0;
  while (true) {
    const auto dot = host.find('.', pos);
    labels.push_back(host.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  if (labels.size() < 2) return false;
  for (const auto& l : labels)
    if (!isLabel(l)) return false;
  const std::string& tld = labels.back();
  if (tld.size() < 2 || tld.size() > 24) return false;
  for (char c : tld)
    if (!g_ascii_isalpha(c)) return false;
  static constexpr std::array<std::string_view, 16> kFileExt{"txt", "jpg", "jpeg", "png", "gif", "webp", "pdf", "doc",
                                                             "docx", "zip", "mp4", "mp3", "apk", "exe", "json", "java"};
  // A two-part name with one of these endings is taken for a file: "report.pdf" is refused, while
  // "files.report.pdf" has three labels and passes.
  if (labels.size() == 2 && std::find(kFileExt.begin(), kFileExt.end(), tld) != kFileExt.end()) return false;
  return true;
}

bool hasWhitespace(std::string_view s) {
  for (char32_t c : composer_text::toU32(s))
    if (isChatWhitespace(c)) return true;
  return false;
}

}  // namespace

ClipboardTime clipboardChipHideAt(ClipboardTime firstSeen, std::optional<ClipboardTime> usedAt) {
  const ClipboardTime end = firstSeen + kClipboardOfferLife;
  // The earlier end wins. Used 10 s after it was first seen, an offer ends at 30 s; used at 50 s,
  // it still ends at 60 s and not at 70 s.
  return usedAt ? std::min(end, *usedAt + kClipboardOfferAfterUse) : end;
}

bool clipboardChipShouldHide(ClipboardTime firstSeen, ClipboardTime now, std::optional<ClipboardTime> usedAt) {
  return now >= clipboardChipHideAt(firstSeen, usedAt);
}

std::optional<std::string> clipboardUrlIfWhole(std::string_view text) {
  std::string t = trimmed(text);
  while (!t.empty() && std::string_view(".,;:!?)]}>").find(t.back()) != std::string_view::npos) t.pop_back();
  if (t.empty() || hasWhitespace(t)) return std::nullopt;
  // An "@" without a scheme is read as a mail address, not as a link.
  if (t.find('@') != std::string::npos && t.find("://") == std::string::npos) return std::nullopt;
  const std::string lower = asciiLowered(t);
  const std::string candidate = lower.starts_with("http://") || lower.starts_with("https://") ? t : "https://" + t;
  GUri* uri = g_uri_parse(candidate.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const char* h = g_uri_get_host(uri);
  const std::string host = h ? h : "";
  g_uri_unref(uri);
  if (host.empty() || !looksLikeHost(host)) return std::nullopt;
  return t;
}

bool clipboardPathIsImage(std::string_view path) {
  const std::string lower = asciiLowered(path);
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".gif", ".heic", ".bmp"})
    if (lower.ends_with(ext)) return true;
  return false;
}

void setComposerClipboardSource(std::shared_ptr<ComposerClipboardSource> source) { sourceSlot() = std::move(source); }
std::shared_ptr<ComposerClipboardSource> composerClipboardSource() { return sourceSlot(); }

ComposerClipboardOffer ComposerClipboardPeekNotifier::build() {
  ref().onDispose([this] { hide_.cancel(); });
  return {};
}

void ComposerClipboardPeekNotifier::publish(const ComposerClipboardOffer& offer) {
  if (!(state() == offer)) setState(offer);
}

platform::Task<void> ComposerClipboardPeekNotifier::refresh() {
  // A second call during a read returns at once, so two reads cannot apply their results out of
  // order.
  if (refreshing_) co_return;
  refreshing_ = true;
  // Also runs when the frame is dropped because the notifier is gone: then it touches nothing.
  struct Reset {
    bool* flag;
    std::weak_ptr<void> owner;
    ~Reset() {
      if (!owner.expired()) *flag = false;
    }
  } reset{&refreshing_, lifetime()};
  auto source = composerClipboardSource();
  if (!source) co_return;
  std::vector<std::string> images;
  try {
    auto t = source->filePaths();
    for (auto& p : co_await platform::guarded(*this, std::move(t)))
      if (clipboardPathIsImage(p)) images.push_back(p);
  } catch (const platform::OwnerGone&) {
    // This has to leave the coroutine. The catch-all below would swallow it, and the code after it
    // would go on using a notifier that is gone.
    throw;
  } catch (...) {
    // A failing file list only leaves the text to look at.
  }
  if (!images.empty()) {
    // The prefix keeps image signatures apart from text ones, and the joined paths make another
    // set or order of files count as new content.
    std::string sig = "img:";
    for (std::size_t i = 0; i < images.size(); ++i) sig += (i ? "|" : "") + images[i];
    applyOffer(ComposerClipboardOffer::image(), sig);
    co_return;
  }
  auto t = source->plainText();
  const std::optional<std::string> text = co_await platform::guarded(*this, std::move(t));
  const auto url = clipboardUrlIfWhole(text.value_or(std::string()));
  applyOffer(url ? ComposerClipboardOffer::link(*url) : ComposerClipboardOffer{}, "text:" + text.value_or(std::string()));
}

void ComposerClipboardPeekNotifier::applyOffer(const ComposerClipboardOffer& offer, const std::string& signature) {
  // With nothing to offer, the times are forgotten as well, so they cannot carry over to the next
  // content. suppressed_ is kept.
  if (offer.kind == ComposerClipboardKind::none) {
    current_.reset();
    firstSeen_.reset();
    usedAt_.reset();
    hide_.cancel();
    publish({});
    return;
  }
  if (suppressed_ && *suppressed_ == signature) {
    publish({});
    return;
  }
  const auto now = platform::clock().steadyNow();
  // Only new content starts the time. Reading the same clipboard again keeps firstSeen_ and
  // usedAt_, so repeated refreshes do not prolong an offer.
  if (!current_ || *current_ != signature) {
    current_ = signature;
    firstSeen_ = now;
    usedAt_.reset();
  }
  // The same content can be read again after its end has passed; it is then withdrawn here and not
  // shown once more.
  if (clipboardChipShouldHide(*firstSeen_, now, usedAt_)) {
    suppressCurrent();
    return;
  }
  publish(offer);
  // Scheduling comes after publishing, because scheduleHide returns without a timer while the
  // state is none.
  scheduleHide();
}

void ComposerClipboardPeekNotifier::markUsed() {
  if (state().kind == ComposerClipboardKind::none) return;
  usedAt_ = platform::clock().steadyNow();
  scheduleHide();
}

void ComposerClipboardPeekNotifier::scheduleHide() {
  hide_.cancel();
  if (!firstSeen_ || state().kind == ComposerClipboardKind::none) return;
  const auto end = clipboardChipHideAt(*firstSeen_, usedAt_);
  const auto now = platform::clock().steadyNow();
  if (end > now) {
    // Rounding up keeps the timer from firing before the end: 1.2 ms left becomes 2 ms. The
    // callback withdraws the offer without checking the time again.
    hide_ = platform::Timer::once(std::chrono::ceil<std::chrono::milliseconds>(end - now), [this] { suppressCurrent(); });
  } else {
    suppressCurrent();
  }
}

void ComposerClipboardPeekNotifier::suppressCurrent() {
  // Remembering the signature is what makes applyOffer hide this content at the next refresh.
  suppressed_ = current_;
  hide_.cancel();
  publish({});
}

const platform::state::NotifierProvider<ComposerClipboardPeekNotifier> composerClipboardPeekProvider(
    {.name = "composerClipboardPeek"});

}  // namespace vantrel
