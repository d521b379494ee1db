#pragma once
// The quick reference above the notes: the user's phone number and address, one line each (a
// settings switch hides either). A tap shows the value large on a dark overlay with copy and
// edit; a long press edits it in a dialog. No dialling, maps or other outside action.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>

#include <functional>

#include "application/models/journal/journal_models.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

enum class QuickRefField { phone, address };

class JournalQuickRefHeader : public Gtk::Box {
 public:
  using OnChange = std::function<platform::Task<void>(JournalProfile)>;
  JournalQuickRefHeader(platform::state::ProviderContainer& container, JournalProfile profile, OnChange onChange);
  bool lineShown(QuickRefField f) const;
  std::string lineText(QuickRefField f) const;
  Gtk::Button& line(QuickRefField f) { return f == QuickRefField::phone ? phone_ : address_; }
  // The dialog, then the profile with that one field set to the trimmed text (also unchanged).
  platform::Task<void> editField(QuickRefField f);
  platform::Task<void> showOverlay(QuickRefField f);

 private:
  void apply();

  platform::state::WatchScope scope_;
  JournalProfile profile_;
  OnChange onChange_;
  Gtk::Button phone_, address_;
  Gtk::Label phoneText_, addressText_;
  Glib::RefPtr<Gtk::GestureLongPress> phonePress_, addressPress_;
  bool pressed_ = false;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
