/*
 * Narrows the upload queue to one scope and shows the result as a titled card of rows. The
 * constructor builds the card once, subscribes to the queue and applies the list it gets back, so
 * the first state and later changes take the same path. Each snapshot is filtered, then the list
 * box is emptied and refilled while row widgets carry over by job id. An empty result hides the
 * whole section.
 */
#include "application/widgets/upload/background_uploads_section.h"

#include <glibmm/markup.h>
#include <gtkmm/separator.h>

#include <set>

#include "application/l10n/app_localizations.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/upload/upload_view_style.h"
#include "application/widgets/kit/container_children.h"

namespace vantrel {

// Inactive jobs drop out before the scope is looked at. The id matters to the chat scope alone,
// where a missing one matches nothing; the other two scopes instead leave out jobs that carry a
// foregroundKey.
MediaUploadJobList backgroundUploadJobs(const MediaUploadJobList& jobs, BackgroundUploadsScope scope,
                                        const std::optional<std::string>& conversationId) {
  MediaUploadJobList out;
  for (const auto& j : jobs) {
    if (!j.isActive()) continue;
    switch (scope) {
      case BackgroundUploadsScope::chat:
        if (conversationId && j.conversationId == *conversationId) out.push_back(j);
        break;
      case BackgroundUploadsScope::mediaBank:
        if (isMediaBankUploadJob(j) && !j.foregroundKey) out.push_back(j);
        break;
      case BackgroundUploadsScope::personalVault:
        if (isPersonalVaultUploadJob(j) && !j.foregroundKey) out.push_back(j);
        break;
    }
  }
  return out;
}

BackgroundUploadsSection::BackgroundUploadsSection(platform::state::ProviderContainer& container,
                                                   BackgroundUploadsScope scope,
                                                   std::optional<std::string> conversationId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(container), kind_(scope), conversationId_(std::move(conversationId)) {
  const auto& t = AppLocalizations::of();
  const std::string title = scope == BackgroundUploadsScope::chat ? t.pick("Background uploads", "Háttérfeltöltések")
                                                                  : t.pick("Uploading…", "Feltöltés…");
  title_.set_markup("<span size=\"13312\" weight=\"bold\">" + Glib::Markup::escape_text(title) + "</span>");
  title_.set_xalign(0);
  title_.set_margin_start(14);
  title_.set_margin_top(12);
  title_.set_margin_bottom(6);
  card_.set_name("background-uploads-card");
  upload_style::applyCss(card_, "#background-uploads-card { background-color: #ffffff; border-radius: 14px; }");
  card_.pack_start(title_, Gtk::PACK_SHRINK);
  list_.set_margin_start(12);
  list_.set_margin_end(8);
  list_.set_margin_bottom(4);
  card_.pack_start(list_, Gtk::PACK_SHRINK);
  pack_start(card_, Gtk::PACK_SHRINK);
  if (scope == BackgroundUploadsScope::mediaBank) {
    set_margin_start(12);
    set_margin_end(12);
    set_margin_top(8);
    set_margin_bottom(8);
  } else {
    set_margin_bottom(24);
  }
  show_all_children();
  // Set after the children are shown, so that a host's show_all cannot reveal an empty card: from
  // here apply decides visibility.
  set_no_show_all(true);
  const auto& jobs = scope_.watch(mediaUploadQueueProvider, [this](const MediaUploadJobList& next) { apply(next); });
  apply(jobs);
}

// The pointer is borrowed from rows_ and is valid until a snapshot without that job destroys the
// row.
MediaUploadQueueRow* BackgroundUploadsSection::row(const std::string& jobId) {
  auto it = rows_.find(jobId);
  return it == rows_.end() ? nullptr : it->second.get();
}

void BackgroundUploadsSection::apply(const MediaUploadJobList& all) {
  const auto jobs = backgroundUploadJobs(all, kind_, conversationId_);
  // Rebuilt from each snapshot: the list is short and the separators follow the order.
  discardChildren(list_);
  // With rows a and b and jobs b and c, b is moved over and updated, c is built, and a is
  // destroyed with the old map when next replaces rows_.
  std::map<std::string, std::unique_ptr<MediaUploadQueueRow>> next;
  std::vector<std::unique_ptr<Gtk::Separator>> separators;
  bool first = true;
  for (const auto& j : jobs) {
    auto it = rows_.find(j.id);
    std::unique_ptr<MediaUploadQueueRow> row;
    if (it != rows_.end()) {
      // The old entry stays in rows_ holding null, so a job id may occur once per snapshot.
      row = std::move(it->second);
      row->setJob(j);
    } else {
      // Copied because j belongs to the local list, which is gone by the time the cancel callback
      // runs.
      const std::string id = j.id;
      auto* container = &scope_.container();
      row = std::make_unique<MediaUploadQueueRow>(j, MediaUploadQueueRowStyle::standard, kUploadRowVioletAccent,
                                                  [container, id] {
                                                    platform::state::notifierOf(*container, mediaUploadQueueProvider)
                                                        .cancel(id);
                                                  });
    }
    if (!first) {
      auto* sep = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
      sep->set_opacity(0.35);
      list_.pack_start(*sep, Gtk::PACK_SHRINK);
      sep->show();
    }
    first = false;
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    row->show();
    next[j.id] = std::move(row);
  }
  rows_ = std::move(next);
  set_visible(!jobs.empty());
}

}  // namespace vantrel
