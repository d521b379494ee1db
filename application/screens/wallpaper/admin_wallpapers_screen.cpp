#include "application/screens/wallpaper/admin_wallpapers_screen.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/transport/api_client.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media/media_bank_wallpaper_upload.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/http/client.h"

namespace vantrel {

namespace {

bool signedInAdmin(platform::state::ProviderContainer& c) {
  const auto& me = c.read(signedInUserInputProvider);
  return me && me->role == "admin";
}

}  // namespace

AdminWallpapersScreen::AdminWallpapersScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(appProviderContainer()), hungarian_(AppLocalizations::of().isHungarian()) {
  installStyleSheetOnce(R"css(
    .admin-wallpapers-hint { opacity: 0.7; font-size: 12px; }
    .admin-wallpapers-category { font-weight: 700; }
    .admin-wallpapers-selected { border: 3px solid #7C6FF0; border-radius: 16px; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("app-bar-title");
  title_.set_xalign(0);
  bar->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  cancel_.set_label(hungarian_ ? "Mégse" : "Cancel");
  move_.set_image_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_BUTTON);
  move_.set_tooltip_text(hungarian_ ? "Áthelyezés" : "Move");
  delete_.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
  delete_.set_tooltip_text(hungarian_ ? "Törlés" : "Delete");
  for (auto* b : {&delete_, &move_, &cancel_}) {
    b->get_style_context()->add_class("app-bar-icon");
    b->set_no_show_all(true);
    bar->pack_end(*b, Gtk::PACK_SHRINK);
  }
  pack_start(*bar, Gtk::PACK_SHRINK);
  cancel_.signal_clicked().connect([this] {
    selection_.clear();
    for (auto& [id, t] : tiles_) t->get_style_context()->remove_class("admin-wallpapers-selected");
    syncBar();
  });
  move_.signal_clicked().connect([this] { tasks_.spawn(moveSelected()); });
  delete_.signal_clicked().connect([this] { tasks_.spawn(deleteSelected()); });

  auto* dash = Gtk::make_managed<Gtk::Label>("—");
  body_.add(*dash, "dash");
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  auto* failed = Gtk::make_managed<Gtk::Label>(hungarian_ ? "Nem sikerült betölteni a háttereket. Ellenőrizd a kapcsolatot."
                                                          : "Couldn't load wallpapers. Check your connection and try again.");
  failed->set_line_wrap(true);
  failed->set_justify(Gtk::JUSTIFY_CENTER);
  body_.add(*failed, "failed");
  body_.add(*Gtk::make_managed<Gtk::Label>(hungarian_ ? "Még nincsenek hátterek" : "No wallpapers yet"), "empty");
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(12);
  column_.set_margin_bottom(24);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  body_.add(scroller_, "grid");
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  scope_.listen(chatBackgroundCatalogProvider, [this](const auto*, const auto&) { render(); });
  scope_.listen(signedInUserInputProvider, [this](const auto*, const auto&) { render(); });
  render();
}

void AdminWallpapersScreen::render() {
  syncBar();
  if (!signedInAdmin(scope_.container())) {
    body_.set_visible_child("dash");
    return;
  }
  const auto& catalog = scope_.read(chatBackgroundCatalogProvider);
  if (const auto* value = catalog.valueOrNull(); value && !catalog.hasError()) {
    rebuild(*value);
    body_.set_visible_child(value->categories.empty() ? "empty" : "grid");
  } else {
    body_.set_visible_child(catalog.hasError() ? "failed" : "loading");
  }
}

void AdminWallpapersScreen::rebuild(const ChatBackgroundCatalog& catalog) {
  for (auto* child : column_.get_children()) {
    column_.remove(*child);
    delete child;
  }
  tiles_.clear();
  auto* hint = Gtk::make_managed<Gtk::Label>(hungarian_ ? "Koppints a kijelöléshez. Helyezd át vagy töröld a rendezéshez."
                                                        : "Tap to select. Use Move or delete to organize");
  hint->set_xalign(0);
  hint->set_line_wrap(true);
  hint->get_style_context()->add_class("admin-wallpapers-hint");
  column_.pack_start(*hint, Gtk::PACK_SHRINK);
  std::vector<std::string> kept;
  for (const auto& c : catalog.categories) {
    auto* head = Gtk::make_managed<Gtk::Label>(c.displayName + "  ·  " + std::to_string(c.images.size()));
    head->set_xalign(0);
    head->get_style_context()->add_class("admin-wallpapers-category");
    column_.pack_start(*head, Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    grid->set_min_children_per_line(3);
    grid->set_max_children_per_line(3);
    grid->set_column_spacing(8);
    grid->set_row_spacing(8);
    for (const auto& image : c.images) {
      auto* t = Gtk::make_managed<WallpaperStoreTile>(image, hungarian_);
      // The picture itself, fetched once with the user's credentials from the server's file route.
      t->setMarks(localPathForWallpaperId(image.id).has_value(), false, false, false);
      if (!localPathForWallpaperId(image.id))
        tasks_.spawn([this, id = image.id]() -> platform::Task<void> {
          auto ensure = ensureLocalWallpaperPath(scope_.read(apiClientInputProvider), id);
          if (co_await std::move(ensure))
            if (auto* tile = this->tile(id)) tile->setMarks(true, false, false, false);
        });
      t->signal_clicked().connect([this, id = image.id] { toggle(id); });
      if (std::find(selection_.begin(), selection_.end(), image.id) != selection_.end()) {
        t->get_style_context()->add_class("admin-wallpapers-selected");
        kept.push_back(image.id);
      }
      grid->add(*t);
      tiles_[image.id] = t;
    }
    column_.pack_start(*grid, Gtk::PACK_SHRINK);
  }
  // Only what is still in the catalog stays selected.
  selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                  [&](const std::string& id) { return std::find(kept.begin(), kept.end(), id) == kept.end(); }),
                   selection_.end());
  column_.show_all();
  syncBar();
}

WallpaperStoreTile* AdminWallpapersScreen::tile(const std::string& imageId) const {
  const auto it = tiles_.find(imageId);
  return it == tiles_.end() ? nullptr : it->second;
}

void AdminWallpapersScreen::toggle(const std::string& id) {
  const auto it = std::find(selection_.begin(), selection_.end(), id);
  auto* t = tile(id);
  if (it == selection_.end()) {
    selection_.push_back(id);
    if (t) t->get_style_context()->add_class("admin-wallpapers-selected");
  } else {
    selection_.erase(it);
    if (t) t->get_style_context()->remove_class("admin-wallpapers-selected");
  }
  syncBar();
}

void AdminWallpapersScreen::syncBar() {
  const bool selecting = !selection_.empty();
  title_.set_text(selecting ? std::to_string(selection_.size()) + (hungarian_ ? " kiválasztva" : " selected")
                            : (hungarian_ ? "Hátterek kezelése" : "Manage wallpapers"));
  for (auto* b : {&cancel_, &move_, &delete_}) {
    b->set_visible(selecting);
    b->set_sensitive(!busy_);
  }
}

platform::Task<void> AdminWallpapersScreen::moveSelected() {
  if (busy_ || selection_.empty()) co_return;
  const std::vector<std::string> ids = selection_;
  auto api = scope_.read(apiClientInputProvider);
  auto pick = pickWallpaperStoreCategory(this, api, hungarian_ ? "Hova kerüljenek ezek a háttérképek?" : "Pick where these wallpapers should live",
                                         hungarian_ ? "Válassz kategóriát" : "Choose category");
  const auto destination = co_await std::move(pick);
  if (!destination) co_return;
  busy_ = true;
  syncBar();
  try {
    auto post = api->http().post("/api/chat-backgrounds/images/move",
                                 nlohmann::json{{"ids", ids}, {"categoryId", *destination}});
    const auto res = co_await std::move(post);
    const auto n = res.data.is_object() && res.data.contains("moved") && res.data["moved"].is_array() ? res.data["moved"].size() : 0;
    scope_.container().invalidate(chatBackgroundCatalogProvider);
    selection_.clear();
    AppToast::success(this, hungarian_ ? std::to_string(n) + " háttér áthelyezve" : "Moved " + std::to_string(n) + " wallpaper(s)");
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
  }
  busy_ = false;
  syncBar();
}

platform::Task<void> AdminWallpapersScreen::deleteSelected() {
  if (busy_ || selection_.empty()) co_return;
  const std::vector<std::string> ids = selection_;
  const std::string message =
      ids.size() == 1 ? (hungarian_ ? "Törlöd ezt a hátteret a boltból mindenkinek?" : "Delete this wallpaper from the store for everyone?")
                      : (hungarian_ ? "Törlöd a(z) " + std::to_string(ids.size()) + " hátteret a boltból mindenkinek?"
                                    : "Delete " + std::to_string(ids.size()) + " wallpapers from the store for everyone?");
  auto ask = showAppConfirmDialog(this, hungarian_ ? "Törlöd a hátteret?" : "Delete wallpapers?",
                                  hungarian_ ? "Törlés" : "Delete", message, std::nullopt, true, "image-x-generic-symbolic");
  const auto yes = co_await std::move(ask);
  if (!yes || !*yes) co_return;
  busy_ = true;
  syncBar();
  try {
    auto api = scope_.read(apiClientInputProvider);
    auto post = api->http().post("/api/chat-backgrounds/images/delete", nlohmann::json{{"ids", ids}});
    const auto res = co_await std::move(post);
    const auto n = res.data.is_object() && res.data.contains("deleted") && res.data["deleted"].is_array() ? res.data["deleted"].size() : 0;
    scope_.container().invalidate(chatBackgroundCatalogProvider);
    selection_.clear();
    AppToast::success(this, hungarian_ ? std::to_string(n) + " háttér törölve" : "Deleted " + std::to_string(n) + " wallpaper(s)");
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, hungarian_ ? "Nem sikerült törölni a hátteret" : "Couldn't delete wallpaper(s)");
  }
  busy_ = false;
  syncBar();
}

}  // namespace vantrel
