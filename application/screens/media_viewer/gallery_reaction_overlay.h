#pragma once
// The reactions of the message the gallery shows: a cluster of emoji chips with counts at the
// bottom left, kept current from the open chat's state (a reaction added elsewhere shows at
// once), and a tap on a chip lists who reacted with it. Without a conversation the item's own
// reactions show, unchanged. Hidden with the gallery's chrome.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media_viewer/gallery_media_item.h"
#include "application/core/media_viewer/gallery_rules.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class GalleryReactionOverlay : public Gtk::Box {
 public:
  GalleryReactionOverlay(std::optional<std::string> conversationId, bool hungarian);
  // The shown item; another id clears the selected chip.
  void setItem(const GalleryMediaItem& item);
  void setChromeVisible(bool visible);

  const std::vector<GalleryReactionEntry>& summary() const { return summary_; }
  const std::optional<std::string>& selected() const { return selected_; }
  // The hint's names (empty while hidden).
  std::string hintText() const;
  // The chip of an emoji (null when not shown).
  Gtk::Button* chip(const std::string& emoji);
  void toggle(const std::string& emoji);

 private:
  std::vector<Reaction> liveReactions() const;
  void rebuild();
  std::string nameOf(const std::string& userId) const;

  std::optional<std::string> conversationId_;
  bool hungarian_ = false;
  GalleryMediaItem item_;
  bool chromeVisible_ = true;
  std::optional<std::string> selected_;
  std::vector<GalleryReactionEntry> summary_;
  std::unique_ptr<platform::state::WatchScope> scope_;
  Gtk::Label hint_;
  Gtk::Box cluster_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::vector<std::pair<std::string, std::unique_ptr<Gtk::Button>>> chips_;
};

}  // namespace vantrel
