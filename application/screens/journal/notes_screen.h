#pragma once
// The journal's main screen: notes in a grid, checklists and travel tickets in lists, one
// section at a time, the sync-health banner above, and the add button. Everything shown comes
// from the journal view; every change goes through the journal notifier.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/journal/journal_notifier.h"
#include "application/screens/journal/journal_section_list.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class AppLoader;
class JournalQuickRefHeader;
class JournalSyncHealthBanner;

class NotesScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "NotesScreen";
  enum class Body { loading, failed, data };

  // `onBack`: the host's way back (the desktop home's panel closes); the app bar then shows a
  // back arrow that runs it.
  explicit NotesScreen(std::function<void()> onBack = {});
  ~NotesScreen() override;

  int section() const { return section_; }
  void selectSection(int section);
  Body body() const { return body_; }
  // The tiles of a section that have a widget now (those on screen and near it), in order
  // (tickets: upcoming then past). A section builds its tiles once it is shown.
  std::vector<JournalTile*> tiles(int section) const { return lists_[section]->tiles(); }
  // The items a section lists, and the tile widgets it has made for them so far.
  std::size_t itemCount(int section) const { return shownItems_[section] ? shownItems_[section]->size() : 0; }
  std::size_t builtTileCount(int section) const { return lists_[section]->builtTileCount(); }
  ListScrollController& scroll(int section) { return lists_[section]->scroll(); }
  // Null when the host gave no way back.
  Gtk::Button* backButton() { return back_; }
  // The ticket headers as shown (capitals), in order.
  std::vector<std::string> ticketHeaders() const { return ticketHeaders_; }
  std::string emptyText(int section) const { return emptyTexts_[section]; }
  JournalSyncHealthBanner& banner() { return *banner_; }
  JournalQuickRefHeader* quickRef() { return quickRef_; }
  Gtk::Button& addButton() { return *add_; }

  // Creates an item of the shown section's kind and opens its editor.
  platform::Task<void> createNew();
  // Opens the item's editor; finishes when it closed.
  platform::Task<void> openItem(JournalItem item);
  void showItemMenu(JournalTile& tile, double x, double y);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // `all`: every section again (the grid's columns changed); else only the sections whose items,
  // and the quick reference when the profile, differ from what is shown.
  void rebuild(bool all = true);
  void fillNotes(std::vector<JournalItem> notes);
  void fillChecklists(std::vector<JournalItem> lists);
  void fillTickets(std::vector<JournalItem> tickets);
  Gtk::Widget& emptyState(const char* icon, uint32_t colour, const std::string& text);

  platform::state::WatchScope scope_;
  std::shared_ptr<JournalNotifier> journal_;
  platform::Subscription changes_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Button* back_ = nullptr;
  Gtk::Label title_;
  AppLoader* barLoader_ = nullptr;
  Gtk::Stack bodyStack_;
  Gtk::Label failed_;
  Gtk::Overlay overlay_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  JournalSyncHealthBanner* banner_ = nullptr;
  Gtk::Box quickRefSlot_{Gtk::ORIENTATION_VERTICAL};
  JournalQuickRefHeader* quickRef_ = nullptr;
  Gtk::Stack sections_;
  std::array<JournalSectionList*, 3> lists_{};
  std::array<Gtk::Button*, 3> navButtons_{};
  Gtk::Box nav_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button* add_ = nullptr;
  int section_ = 0;
  int columns_ = 2;
  Body body_ = Body::loading;
  std::array<std::string, 3> emptyTexts_;
  std::vector<std::string> ticketHeaders_;
  std::array<std::optional<std::vector<JournalItem>>, 3> shownItems_;  // as the sections show them
  std::optional<JournalProfile> shownProfile_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
