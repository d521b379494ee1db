#include "application/widgets/media/media_bank_recent_strip.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/widgets/kit/container_children.h"

namespace vantrel {

namespace {

const char* iconFor(const std::string& type) {
  if (type == "video") return "video-x-generic-symbolic";
  if (type == "audio") return "audio-x-generic-symbolic";
  if (type == "image") return "image-x-generic-symbolic";
  return "text-x-generic-symbolic";
}

}  // namespace

MediaBankRecentStrip::MediaBankRecentStrip(platform::state::ProviderContainer& container,
                                           std::function<void(const MediaBankItem&)> onTap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), onTap_(std::move(onTap)), scope_(container) {
  get_style_context()->add_class("media-bank-recent-strip");
  scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroll_.set_size_request(-1, kHeight);
  scroll_.add(row_);
  pack_start(scroll_, Gtk::PACK_SHRINK);
  scope_.listen(mediaBankProvider, [this](const auto*, const auto&) { rebuild(); });
  rebuild();
}

void MediaBankRecentStrip::rebuild() {
  // Thumbnails still loading for the previous row find their generation gone.
  generation_ = std::make_shared<int>(0);
  discardChildren(row_);
  items_.clear();
  thumbnailsShown_ = 0;
  const auto& t = AppLocalizations::of();
  const auto& bank = container_.read(mediaBankProvider);
  const MediaBankViewState* v = bank.valueOrNull();
  if (!v && !bank.hasError()) {
    state_ = "loading";
    auto* spin = Gtk::make_managed<Gtk::Spinner>();
    spin->start();
    spin->set_hexpand(true);
    row_.pack_start(*spin, Gtk::PACK_EXPAND_WIDGET);
  } else if (!v || (v->items.empty() && v->error)) {
    state_ = "error";
    auto* retry = Gtk::make_managed<Gtk::Button>(t.pick("Retry", "Újra"));
    retry->set_valign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] {
      auto& n = platform::state::notifierOf(container_, mediaBankProvider);
      tasks_.spawn([&n] { return n.refresh(); });
    });
    row_.pack_start(*retry, Gtk::PACK_SHRINK);
  } else if (v->items.empty()) {
    state_ = "empty";
    auto* note = Gtk::make_managed<Gtk::Label>(
        t.pick("No items in your media bank yet.", "Még nincs elem a média bankban."));
    note->get_style_context()->add_class("dim-label");
    note->set_hexpand(true);
    row_.pack_start(*note, Gtk::PACK_EXPAND_WIDGET);
  } else {
    state_.clear();
    std::weak_ptr<void> alive = generation_;
    for (const MediaBankItem& item : v->items) {
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_size_request(kHeight, kHeight);
      b->set_relief(Gtk::RELIEF_NONE);
      b->set_tooltip_text(item.media.name.value_or(item.type));
      b->set_image_from_icon_name(iconFor(item.type), Gtk::ICON_SIZE_DIALOG);
      b->signal_clicked().connect([this, item] {
        if (onTap_) onTap_(item);
      });
      row_.pack_start(*b, Gtk::PACK_SHRINK);
      items_.push_back(b);
      const std::string url = item.media.thumbUrl.value_or(item.type == "image" ? item.media.url : std::string());
      if (!url.empty()) tasks_.spawn([this, url, b, alive] { return loadThumb(url, b, alive); });
    }
  }
  row_.show_all();
}

platform::Task<void> MediaBankRecentStrip::loadThumb(std::string url, Gtk::Button* button, std::weak_ptr<void> alive) {
  try {
    // The client the bank's list came through: its base URL resolves the items' server paths.
    auto api = container_.read(apiClientInputProvider);
    if (!api) api = container_.read(apiProvider);
    auto picture = co_await platform::guarded(life_, fetchCachedPicture(api, url, kHeight - 8, kHeight - 8));
    // The row may have been rebuilt meanwhile: then the button is gone.
    if (alive.expired() || !picture) co_return;
    auto* img = Gtk::make_managed<Gtk::Image>(picture);
    button->set_image(*img);
    ++thumbnailsShown_;
  } catch (const std::exception& e) {
    g_debug("media bank thumb: %s", e.what());
  } catch (const Glib::Error& e) {
    g_debug("media bank thumb: %s", e.what().c_str());
  }
}

}  // namespace vantrel
