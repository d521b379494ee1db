/*
 * Lays out a header above a scrolling list, then reconciles that list with each snapshot of jobs
 * passed to setJobs. Rows are keyed by job id, so a job that stays keeps its widget and the
 * thumbnail already loaded in it, and only its content is refreshed. Presses go the other way,
 * through the two callbacks; the panel itself drops a row only when a later setJobs leaves its job
 * out.
 */
#include "application/widgets/upload/chat_upload_queue_panel.h"

#include <glibmm/markup.h>

#include <set>

#include "application/l10n/app_localizations.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "application/widgets/upload/upload_view_style.h"
#include "application/widgets/kit/container_children.h"

namespace vantrel {

ChatUploadQueuePanel::ChatUploadQueuePanel(std::function<void(const std::string&)> onCancel,
                                           std::function<void()> onCancelAll)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), onCancel_(std::move(onCancel)), onCancelAll_(std::move(onCancelAll)) {
  set_name("chat-upload-panel");
  set_margin_top(5);
  set_margin_bottom(5);
  set_margin_start(5);
  set_margin_end(5);
  upload_style::applyCss(*this,
                         "#chat-upload-panel { background-image: linear-gradient(135deg, #effaf6, #e3f4ee);"
                         " border: 1px solid rgba(31,107,90,0.35); border-radius: 28px; }");
  const auto& t = AppLocalizations::of();
  header_.set_size_request(-1, 62);
  header_.set_margin_start(14);
  header_.set_margin_end(10);
  icon_.set_name("chat-upload-panel-icon");
  icon_.set_markup("<span size=\"15360\" foreground=\"#ffffff\">⇪</span>");
  icon_.set_size_request(36, 36);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  upload_style::applyCss(icon_, "#chat-upload-panel-icon { background-color: #1f6b5a; border-radius: 18px; }");
  title_.set_markup("<span size=\"15360\" weight=\"bold\">" +
                    Glib::Markup::escape_text(t.pick("Background uploads", "Háttérfeltöltések")) + "</span>");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  chip_.set_name("chat-upload-panel-chip");
  chip_.set_halign(Gtk::ALIGN_START);
  upload_style::applyCss(chip_, "#chat-upload-panel-chip { background-color: rgba(31,107,90,0.12); border-radius: 8px;"
                                " padding: 0 6px; color: #1f6b5a; font-size: 11px; font-weight: bold; }");
  titles_.pack_start(title_, Gtk::PACK_SHRINK);
  titles_.pack_start(chip_, Gtk::PACK_SHRINK);
  titles_.set_valign(Gtk::ALIGN_CENTER);
  header_.pack_start(icon_, Gtk::PACK_SHRINK);
  header_.pack_start(titles_, Gtk::PACK_EXPAND_WIDGET);
  cancelAll_.set_label(t.pick("Cancel all", "Összes megszakítása"));
  cancelAll_.set_relief(Gtk::RELIEF_NONE);
  cancelAll_.set_valign(Gtk::ALIGN_CENTER);
  cancelAll_.signal_clicked().connect([this] {
    if (onCancelAll_) onCancelAll_();
  });
  header_.pack_end(cancelAll_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);
  list_.set_margin_start(12);
  list_.set_margin_end(12);
  list_.set_margin_top(4);
  list_.set_margin_bottom(12);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(list_);
  scroll_.set_vexpand(true);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // Set after show_all_children, which would otherwise skip the button. From here on a host's
  // show_all leaves it alone and setJobs decides whether it shows.
  cancelAll_.set_no_show_all(true);
}

// Looks up with find, since operator[] would insert an empty slot that rowCount would count. The
// row stays owned by rows_ and the pointer dies once setJobs drops that job.
MediaUploadQueueRow* ChatUploadQueuePanel::row(const std::string& jobId) {
  auto it = rows_.find(jobId);
  return it == rows_.end() ? nullptr : it->second.get();
}

void ChatUploadQueuePanel::setJobs(const MediaUploadJobList& jobs) {
  chip_.set_text(panelCountChip(jobs));
  cancelAll_.set_visible(jobs.size() > 1);
  std::set<std::string> keep;
  for (const auto& j : jobs) keep.insert(j.id);
  // discardChild needs the live row, so it runs before erase destroys it. Erase returns the next
  // iterator, hence the increment only for kept rows.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    discardChild(list_, *it->second);
    it = rows_.erase(it);
  }
  int position = 0;
  for (const auto& j : jobs) {
    // A new id yields an empty slot, which the test below fills. An id that occurs twice finds its
    // slot filled, so it gets one row showing the later entry.
    auto& slot = rows_[j.id];
    if (!slot) {
      // The handler outlives this loop, so it captures a copy of the id, not the reference j.
      const std::string id = j.id;
      slot = std::make_unique<MediaUploadQueueRow>(j, MediaUploadQueueRowStyle::chatPanel, kUploadRowTealAccent,
                                                   [this, id] {
                                                     if (onCancel_) onCancel_(id);
                                                   });
      list_.pack_start(*slot, Gtk::PACK_SHRINK);
      slot->show();
    } else {
      slot->setJob(j);
    }
    // New rows are packed last and moved here. With rows A, B, C and jobs C, A, D, B is removed, D
    // is added, and the list ends as C, A, D.
    list_.reorder_child(*slot, position++);
  }
}

}  // namespace vantrel
