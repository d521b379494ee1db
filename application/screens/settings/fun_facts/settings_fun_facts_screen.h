#pragma once
// "Fun facts": the live count of days since the product was born on a violet ribbon, and the
// fixed figures as tiles (two columns, three from 900 px). The page fades its blocks in one after
// another, and a soft glow behind it breathes.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <string>
#include <string_view>
#include <vector>

#include "application/core/settings/fun_facts.h"

namespace vantrel {

// The page's breathing background: three radial glows moving with the pulse (0..1).
class FunFactsGlow : public Gtk::DrawingArea {
 public:
  void setPulse(double eased);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double pulse_ = -1;
};

class SettingsFunFactsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsFunFactsScreen";
  SettingsFunFactsScreen();
  ~SettingsFunFactsScreen() override;
  const std::vector<FunFact>& facts() const { return facts_; }
  std::string liveValue() const { return liveValue_->get_text(); }
  int columns() const { return columns_; }
  std::vector<std::string> tileValues() const;
  // Every block has faded in.
  bool entered() const { return entered_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void layoutTiles(int columns);
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  std::vector<FunFact> facts_;
  FunFactsGlow glow_;
  Gtk::Grid grid_;
  Gtk::Label* liveValue_ = nullptr;
  std::vector<Gtk::Widget*> tiles_;
  // The enter animation's intervals, by block.
  struct Stagger {
    Gtk::Widget* widget;
    double start, end;
  };
  std::vector<Stagger> staggers_;
  int columns_ = 0;
  bool entered_ = false;
  guint tick_ = 0;
  sigc::connection relayout_;
  gint64 startedAt_ = 0;
};

}  // namespace vantrel
