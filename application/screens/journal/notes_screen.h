#pragma once
// The journal's main screen: notes in a grid, checklists and travel tickets in lists, one
// section at a time, the sync-health banner above, and the add button. Everything shown comes
// from the journal view; every change goes through the journal notifier.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <array>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/journal/journal_notifier.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class AppLoader;
class JournalQuickRefHeader;
class JournalSyncHealthBanner;

// One tile or row of a section: its texts for the tests, and the gestures that open or menu it.
class JournalTile : public Gtk::Button {
 public:
  JournalTile(JournalItem item, double aspect);
  const JournalItem& item() const { return item_; }
  std::string titleText() const { return title_.get_text(); }
  std::string subtitleText() const { return subtitle_.get_text(); }
  Gtk::Box& content() { return content_; }
  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& subtitleLabel() { return subtitle_; }
  sigc::signal<void(double, double)>& signalMenu() { return menu_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  JournalItem item_;
  double aspect_;  // width to height; 0: natural height (list rows)
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label title_, subtitle_;
  sigc::signal<void(double, double)> menu_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  Glib::RefPtr<Gtk::GestureMultiPress> secondary_;
  bool longPressed_ = false;
};

class NotesScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "NotesScreen";
  enum class Body { loading, failed, data };

  NotesScreen();
  ~NotesScreen() override;

  int section() const { return section_; }
  void selectSection(int section);
  Body body() const { return body_; }
  // The tiles of a section as now shown, in order (tickets: upcoming then past).
  std::vector<JournalTile*> tiles(int section) const { return tiles_[section]; }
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
  void fillNotes(const JournalViewState& view);
  void fillChecklists(const JournalViewState& view);
  void fillTickets(const JournalViewState& view);
  Gtk::Widget* emptyState(int section, const char* icon, uint32_t colour, std::string text);
  JournalTile* addTile(int section, Gtk::Container& into, const JournalItem& item, double aspect);
  platform::Task<void> deleteAsked(JournalItem item);

  platform::state::WatchScope scope_;
  std::shared_ptr<JournalNotifier> journal_;
  platform::Subscription changes_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 10};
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
  std::array<Gtk::Box*, 3> sectionBoxes_{};
  std::array<Gtk::Button*, 3> navButtons_{};
  Gtk::Box nav_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button* add_ = nullptr;
  int section_ = 0;
  int columns_ = 2;
  Body body_ = Body::loading;
  std::array<std::vector<JournalTile*>, 3> tiles_;
  std::array<std::string, 3> emptyTexts_;
  std::vector<std::string> ticketHeaders_;
  std::array<std::optional<std::vector<JournalItem>>, 3> shownItems_;  // as the sections show them
  std::optional<JournalProfile> shownProfile_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
