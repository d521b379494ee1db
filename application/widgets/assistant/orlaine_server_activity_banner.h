#pragma once
// The banner over a chat's messages while the assistant works on the server for it: a spinner,
// the title and up to two lines of detail on a softly shimmering card; it fades in while shown and
// never takes the pointer.
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/spinner.h>

namespace vantrel {

class OrlaineServerActivityBanner : public Gtk::Revealer {
 public:
  OrlaineServerActivityBanner();
  ~OrlaineServerActivityBanner() override;
  void update(const std::string& title, const std::optional<std::string>& detail, bool shown);
  bool shown() const { return get_reveal_child(); }
  std::string title() const { return title_.get_text(); }
  std::string detail() const { return detail_.get_visible() ? std::string(detail_.get_text()) : std::string(); }
  // The shimmer's eased value now (0 to 1) and whether its ticks run.
  double shimmer() const;
  bool shimmering() const { return tick_ != 0; }

 private:
  Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Spinner spinner_;
  Gtk::Label title_, detail_;
  void syncShimmer(bool shown);
  guint tick_ = 0;
  gint64 last_ = 0;
  double phase_ = 0;  // seconds into the 3.6 s forward-and-back cycle
};

// The card's fill at shimmer value s (0 to 1) for a card of w × h.
void paintOrlaineActivityCard(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double s);

// "Working on the server…" / "A szerveren dolgozik…" when the activity has no title.
std::string orlaineActivityTitle(const std::optional<std::string>& title, bool hungarian);

}  // namespace vantrel
