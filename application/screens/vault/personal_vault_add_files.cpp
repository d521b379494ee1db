/*
 * Turns picked files into encrypted vault uploads that run on the media queue.
 * pickAndUploadToVault() gets the paths from pickFiles(), lets vaultFileKindOf() judge the first
 * bytes of a file and starts enqueueVaultUpload() for those it accepts. That function stages the
 * source, registers an upload with the vault and queues the work, through enqueuePreparedVideo()
 * when a video has to be prepared. The local id from that registration links the vault's entry,
 * the job and its error handler. Jobs capture the container by reference, so it must outlive them,
 * while the screen is touched only after its token is checked.
 */
#include "application/screens/vault/personal_vault_add_files.h"

#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/core/vault/vault_feature.h"
#include "application/l10n/app_localizations.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// Empty until a test sets it; pickFiles() asks it first and goes on to the real pickers while it
// is empty.
VaultFilePicker& testPicker() {
  static VaultFilePicker p;
  return p;
}

// Returns a reference that may point at an argument. With literals these are temporaries, so store
// the result in a std::string, not in a reference.
const std::string& tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }

// The desktop's chooser, several files at once, by the vault's extensions.
platform::Task<std::vector<VaultPickedFile>> chooseWithGtk(Gtk::Widget* context) {
  const std::string title = tr("Add to vault", "Hozzáadás a széfhez");
  auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, title, tr("Cancel", "Mégse"));
  // Without a context, or with a top level that is not a window, the chooser simply opens without
  // a parent.
  if (auto* w = context ? dynamic_cast<Gtk::Window*>(context->get_toplevel()) : nullptr) chooser->set_transient_for(*w);
  chooser->set_select_multiple(true);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(tr("Photos and videos", "Fotók és videók"));
  for (const char* ext : {"jpg", "jpeg", "png", "webp", "gif", "heic", "mp4", "mov", "mkv", "webm"}) {
    // The patterns are case-sensitive, so an extension is added twice, as "*.jpg" and "*.JPG".
    std::string upper = ext;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    filter->add_pattern(std::string("*.") + ext);
    filter->add_pattern("*." + upper);
  }
  chooser->add_filter(filter);
  // Bridges the signal to the coroutine: the response completes it and the await below resumes. It
  // is shared because the handler needs it too.
  auto done = std::make_shared<platform::Completer<std::vector<VaultPickedFile>>>();
  auto task = done->task();
  // The handler gets a plain pointer, since a RefPtr held by the chooser's own signal would keep
  // the chooser alive for good. This coroutine's frame holds the reference until the answer is in.
  auto* raw = chooser.get();
  chooser->signal_response().connect([raw, done](int response) {
    // A response other than accept completes with an empty list, so the waiting caller resumes
    // after a cancel as well.
    std::vector<VaultPickedFile> out;
    if (response == Gtk::RESPONSE_ACCEPT)
      for (const auto& f : raw->get_filenames())
        if (!f.empty()) out.push_back({f, std::string(Glib::path_get_basename(f)), vaultPickedKind(f) == "video"});
    done->complete(std::move(out));
  });
  chooser->show();
  co_return co_await std::move(task);
}

// A test's picker wins over both real ones. A gallery closed without a choice gives an empty list,
// the same as a cancelled chooser.
platform::Task<std::vector<VaultPickedFile>> pickFiles(Gtk::Widget* screen) {
  if (testPicker()) co_return co_await testPicker()(screen);
  if (isUbuntuTouchSession()) {
    const std::string label = tr("Add to vault", "Hozzáadás a széfhez");
    auto picked = co_await pickUbuntuTouchGalleryItems(label, label);
    std::vector<VaultPickedFile> out;
    if (picked)
      for (const auto& i : *picked) out.push_back({i.path, i.name, i.isVideo});
    co_return out;
  }
  co_return co_await chooseWithGtk(screen);
}

// The pointer may dangle once the screen is gone, so the token is looked at before it is used.
void toastIfOpen(Gtk::Widget* screen, const std::weak_ptr<void>& alive, const std::string& text) {
  if (!alive.expired()) AppToast::error(screen, text);
}

using Prepare = std::function<platform::Task<PreparedUploadFile>(std::string, platform::CancellationToken,
                                                                 std::function<void(double)>)>;

// Queues a job with two stages, preparing and then uploading. The upload is registered with the
// vault before the job is queued, so the job and onError both know its id.
void enqueuePreparedVideo(platform::state::ProviderContainer& c, Gtk::Widget* screen, std::weak_ptr<void> alive,
                          std::string fileName, std::string sourcePath, Prepare prepare) {
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  const std::string localId = vault.beginVaultFileUpload(fileName, sourcePath, "video");
  MediaUploadWork run = [&c, fileName, sourcePath, localId, prepare](platform::CancellationToken cancel,
                                                                    UploadProgressFn progress) -> platform::Task<void> {
    // A local of the coroutine, so it lasts across the awaits and is let go when the job ends,
    // whether it succeeds or fails.
    PersonalVaultLockHold hold(platform::state::notifierOf(c, personalVaultSessionProvider));
    progress(MediaUploadPhase::preparing, 0.0, std::nullopt);
    // Named: a lambda temporary inside a co_await expression is destroyed twice by GCC 12.
    std::function<void(double)> preparing = [progress](double f) { progress(MediaUploadPhase::preparing, f, std::nullopt); };
    // Outside the try block: if preparing fails there is no prepared path to remove yet, and the
    // exception goes straight to the queue.
    auto prepared = co_await prepare(sourcePath, cancel, std::move(preparing));
    // Keeps an upload failure until the temporary file is removed, so the removal happens after
    // success and failure alike.
    std::exception_ptr failure;
    try {
      auto& vault = platform::state::notifierOf(c, personalVaultProvider);
      VaultProgressFn sent = [progress](double f) { reportUploadBodyProgress(progress, f); };
      co_await vault.uploadEncryptedFile(prepared.path, cancel, fileName, localId, std::move(sent), "video",
                                         prepared.mimeOverride);
    } catch (...) {
      failure = std::current_exception();
    }
    // A result not marked temporary may be the source itself, so it is left alone. The error_code
    // form keeps a failed removal from hiding the upload's own outcome.
    if (prepared.temporary) {
      std::error_code ec;
      fs::remove(prepared.path, ec);
    }
    if (failure) std::rethrow_exception(failure);
  };
  MediaUploadEnqueueOptions options;
  // The vault's entry is given up whether or not the screen still exists; the toast depends on the
  // screen.
  options.onError = [&c, screen, alive, localId](std::exception_ptr, const std::string& text) {
    platform::state::notifierOf(c, personalVaultProvider).abandonVaultFileUpload(localId);
    toastIfOpen(screen, alive, text);
  };
  platform::state::notifierOf(c, mediaUploadQueueProvider)
      .enqueue(std::string(kPersonalVaultUploadConversation), MediaUploadKind::video, fileName, sourcePath,
               std::nullopt, std::move(run), std::move(options));
}

}  // namespace

void setVaultFilePickerForTesting(VaultFilePicker picker) { testPicker() = std::move(picker); }

// The limit itself counts as large: a video of 104,857,599 bytes is compressed or kept as the
// original by the mode, one of 104,857,600 gets none. Images get none at any size.
VaultUploadPreparation vaultUploadPreparation(const std::string& kind, std::int64_t size, VaultVideoUploadMode mode) {
  if (kind != "video" || size >= kVaultVideoDirectUploadBytes) return VaultUploadPreparation::none;
  return mode == VaultVideoUploadMode::compressed ? VaultUploadPreparation::compress : VaultUploadPreparation::original;
}

std::string vaultPickedKind(const std::string& path) {
  std::string lower = path;
  // The unsigned char parameter matters, because tolower is undefined for negative values, which
  // bytes of accented names can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  // Anchored at the end: "Clip.MOV" is a video, "clip.mov.txt" is not. The pattern is compiled
  // once.
  static const std::regex kVideo(R"(\.(mp4|mov|mkv|webm|m4v)$)");
  return std::regex_search(lower, kVideo) ? "video" : "image";
}

std::optional<std::string> vaultFileKindOf(std::string_view h) {
  // The length is checked first, so a short head fails to match instead of being read past its
  // end.
  const auto starts = [&](std::string_view magic, std::size_t at = 0) { return h.size() >= at + magic.size() && h.substr(at, magic.size()) == magic; };
  // RIFF is also the container of other formats, such as WAV and AVI, so WEBP at offset 8 is
  // required too.
  if (starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts("GIF87a") || starts("GIF89a") ||
      (starts("RIFF") && starts("WEBP", 8)))
    return "image";
  if (starts("\x1A\x45\xDF\xA3")) return "video";
  // ISO media files carry "ftyp" at bytes 4 to 7 and the major brand at 8 to 11, hence the 12
  // bytes. Still-image brands share this layout with movies: "heic" gives image, "isom" gives
  // video.
  if (starts("ftyp", 4) && h.size() >= 12) {
    static constexpr std::string_view kStillBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif"};
    const std::string_view brand = h.substr(8, 4);
    for (auto b : kStillBrands)
      if (brand == b) return "image";
    return "video";
  }
  return std::nullopt;
}

// Files are handled one by one, so a refused file does not stop those after it.
platform::Task<void> pickAndUploadToVault(platform::state::ProviderContainer& c, Gtk::Widget* screen,
                                          std::weak_ptr<void> screenAlive) {
  auto& session = platform::state::notifierOf(c, personalVaultSessionProvider);
  session.touch();
  // The idle lock cannot fire while a picker is open.
  std::vector<VaultPickedFile> files;
  {
    // The inner block ends the hold as soon as the pick is over; the jobs take their own.
    PersonalVaultLockHold hold(session);
    files = co_await pickFiles(screen);
  }
  // The screen can close while the picker is open; nothing is uploaded then.
  if (files.empty() || screenAlive.expired()) co_return;
  session.touch();
  bool refused = false;
  for (auto& f : files) {
    if (f.path.empty()) continue;  // a pick without a local file
    // The file's own bytes decide, not its name: a PDF named as a photo would go in as a picture
    // that never shows.
    std::string head(16, '\0');
    {
      std::ifstream in(f.path, std::ios::binary);
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      // A read that ends early fails the stream, so the head is cut to what arrived: a 10-byte
      // file gives 10 bytes, one that cannot be opened gives none and so has no kind.
      head.resize(in ? head.size() : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    const auto kind = vaultFileKindOf(head);
    if (!kind) {
      // Remembered in one flag, so several refused files lead to a single message after the loop.
      refused = true;
      continue;
    }
    const std::string name = f.name.empty() ? std::string(Glib::path_get_basename(f.path)) : f.name;
    // Path, kind and name go in by value, so the detached task does not depend on the loop's file.
    enqueueVaultUpload(c, screen, screenAlive, f.path, *kind, name).detach();
  }
  if (refused)
    toastIfOpen(screen, screenAlive, tr("Only photos and videos can go into the vault.", "A széfbe csak fotó és videó kerülhet."));
}

// Checking and staging come before the vault hears of the file, so an early return has no entry to
// give up. From staging on, the staged path is used and not the picked one.
platform::Task<void> enqueueVaultUpload(platform::state::ProviderContainer& c, Gtk::Widget* screen,
                                        std::weak_ptr<void> alive, std::string path, std::string kind,
                                        std::string fileName) {
  // Read when the file is queued: switching the mode later does not change how this job is
  // prepared.
  const auto mode = c.read(vaultVideoUploadModeProvider);
  const std::string unreadable = "Couldn't read that file. Try picking it again.";
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // The error is tested first because file_size returns the largest possible number on failure,
  // not zero.
  if (ec || size == 0) {
    toastIfOpen(screen, alive, unreadable);
    co_return;
  }
  std::string staged;
  try {
    staged = PersonalVaultNotifier::stageVaultUploadSource(path).path;
  } catch (const std::exception&) {
    toastIfOpen(screen, alive, unreadable);
    co_return;
  }
  const auto preparation = vaultUploadPreparation(kind, static_cast<std::int64_t>(size), mode);
  if (preparation != VaultUploadPreparation::none) {
    Prepare prepare;
    if (preparation == VaultUploadPreparation::compress) {
      // Quality and encoder are likewise fixed now and copied into the job.
      const auto quality = c.read(uploadVideoQualityProvider);
      const auto encoder = c.read(uploadVideoEncoderProvider);
      prepare = [quality, encoder](std::string p, platform::CancellationToken cancel, std::function<void(double)> f) {
        return prepareFileForUpload(std::move(p), std::move(cancel), std::move(f), encoder, quality);
      };
    } else {
      prepare = [](std::string p, platform::CancellationToken cancel, std::function<void(double)> f) {
        return prepareFileForVaultOriginal(std::move(p), std::move(cancel), std::move(f));
      };
    }
    enqueuePreparedVideo(c, screen, std::move(alive), fileName, staged, std::move(prepare));
    co_return;
  }
  // Every image, and every video of 100 MiB or more whatever the mode, goes up unchanged.
  auto& vault = platform::state::notifierOf(c, personalVaultProvider);
  const std::string localId = vault.beginVaultFileUpload(fileName, staged, kind);
  // Nothing temporary is made on this path, so an upload failure can leave the job directly,
  // without the cleanup that a prepared video needs.
  MediaUploadWork run = [&c, staged, fileName, localId, kind](platform::CancellationToken cancel,
                                                             UploadProgressFn progress) -> platform::Task<void> {
    PersonalVaultLockHold hold(platform::state::notifierOf(c, personalVaultSessionProvider));
    auto& vault = platform::state::notifierOf(c, personalVaultProvider);
    VaultProgressFn sent = [progress](double f) { reportUploadBodyProgress(progress, f); };
    co_await vault.uploadEncryptedFile(staged, cancel, fileName, localId, std::move(sent), kind, std::nullopt);
  };
  MediaUploadEnqueueOptions options;
  options.onError = [&c, screen, alive, localId](std::exception_ptr, const std::string& text) {
    platform::state::notifierOf(c, personalVaultProvider).abandonVaultFileUpload(localId);
    toastIfOpen(screen, alive, text);
  };
  platform::state::notifierOf(c, mediaUploadQueueProvider)
      .enqueue(std::string(kPersonalVaultUploadConversation), kind == "video" ? MediaUploadKind::video : MediaUploadKind::image,
               fileName, staged, std::nullopt, std::move(run), std::move(options));
}

}  // namespace vantrel
