#pragma once
// The pill that flips the media bank hub between its two realms: the shelf chip always on the
// left, the vault chip on the right; the active realm's chip takes the free width, the other
// shows only its icon. While the shelf is shown the collapsed vault chip breathes (its border and
// a swinging arc follow the hub's 3.2 s seal pulse).
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>

namespace vantrel {

class MediaBankRealmSwitcher : public Gtk::Box {
 public:
  class Chip : public Gtk::DrawingArea {
   public:
    Chip(bool isShelf, std::string label);
    void set(bool selected, bool expanded, std::optional<double> sealPulse);
    bool selected() const { return selected_; }
    bool expanded() const { return expanded_; }
    std::optional<double> sealPulse() const { return sealPulse_; }
    std::function<void()> onTap;

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;

   private:
    bool isShelf_;
    std::string label_;
    bool selected_ = false, expanded_ = false;
    std::optional<double> sealPulse_;
  };

  MediaBankRealmSwitcher(std::string shelfLabel, std::string vaultLabel, std::function<void()> onShelf,
                         std::function<void()> onVault);
  // Every tick of the pulse and every switch.
  void set(bool vaultActive, double pulse);
  Chip& shelfChip() { return shelf_; }
  Chip& vaultChip() { return vault_; }
  static double sealPulseOf(double pulse);

 private:
  std::function<void()> onShelf_, onVault_;
  bool vaultActive_ = false;
  Chip shelf_, vault_;
};

}  // namespace vantrel
