#pragma once
// The small green lock that follows a conversation's title while its end-to-end encryption is
// on: a rounded lock icon of 16 logical pixels, 6 apart from the title, with its tooltip.
#include <gtkmm/image.h>

#include <string>

namespace vantrel {

class E2eLockInlineBadge : public Gtk::Image {
 public:
  static constexpr int kIconSize = 16;
  static constexpr int kGap = 6;
  static std::string tooltip(bool hungarian);

  explicit E2eLockInlineBadge(const std::string& tooltipText);
};

}  // namespace vantrel
