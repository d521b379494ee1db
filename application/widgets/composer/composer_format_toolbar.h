#pragma once
// The light band of the four format chips shown while the format panel is open.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <array>
#include <functional>

#include "application/core/chat/composer/chat_text_format.h"

namespace vantrel {

class ComposerFormatToolbar : public Gtk::Box {
 public:
  ComposerFormatToolbar(std::function<void(ChatFormatKind)> onFormat, bool compact);
  Gtk::Button& chip(ChatFormatKind kind) { return chips_[static_cast<int>(kind)]; }
  bool compact() const { return compact_; }

 private:
  bool compact_;
  std::array<Gtk::Button, 4> chips_;
};

}  // namespace vantrel
