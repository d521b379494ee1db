#pragma once
// The floating action overlay of a message: the quick reactions, the receipt lines and the
// action card, opened next to the pointer on a modal layer over the whole window. It only shows
// what it is given and reports the choice after it has closed.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/message_menu.h"

namespace vantrel {

class ModalLayer;

// A detail line under the receipt lines (a picture's size, camera, duration): compact lines
// share a row of tiles, the others take the full width.
struct MessageMenuDetailLine {
  std::string label;
  std::string value;
  std::string icon;  // a themed icon name
  bool compact = true;
};

// The overlay's content: the reaction bar and the action card, placed in its layer at the
// estimated position. Owned by its layer, which frees it after it closed.
class MessageActionOverlay : public Gtk::Box {
 public:
  // Closes it as a tap on the barrier does: nothing is chosen.
  void dismiss();
  bool isOpen() const;
  // Emitted once, when it closes for any reason (before a chosen action runs).
  sigc::signal<void()>& signalClosed();
  const OverlayPlacement& placement() const;
  // The opening transition's progress (0..1; 1 with animations off).
  double shownProgress() const;
  // The chosen reaction's size against the others (1 to 1.08 over 140 ms; 1 without one).
  double activeReactionScale() const;
  // The overlay open now, if any.
  static MessageActionOverlay* current();
  ~MessageActionOverlay() override;

  struct Shared;
  explicit MessageActionOverlay(std::shared_ptr<Shared> shared);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::shared_ptr<Shared> shared_;
};

// Opens the overlay for the press at (x, y) in `anchor`'s coordinates, on the window's overlay
// host. Nothing opens without actions and reactions (nullptr). A choice closes the overlay first
// and then runs `onChoose` or `onReact`.
MessageActionOverlay* showMessageActionMenu(Gtk::Widget& anchor, double x, double y, const Message& target,
                                            const std::vector<MessageMenuEntry>& actions, const std::string& viewerId,
                                            bool hungarian, std::function<void(const MessageMenuEntry&)> onChoose,
                                            std::function<void(const std::string&)> onReact,
                                            const std::vector<MessageMenuDetailLine>& details = {});

}  // namespace vantrel
