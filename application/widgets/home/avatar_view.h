#pragma once
// The round picture of a user or a group, drawn with cairo: initials (or a robot for a bot, a
// group mark for a group) on the name's palette colour, and the presence mark.
#include <optional>
#include <string>

#include <gtkmm/drawingarea.h>

#include "application/core/home/avatar_rules.h"
#include "application/models/social/app_user.h"

namespace vantrel {

class AvatarView : public Gtk::DrawingArea {
 public:
  explicit AvatarView(double radius);

  // A user (none: the fallback of nobody, "?"); the mark shows only when presence is allowed.
  void showUser(const std::optional<AppUser>& user, const std::optional<std::string>& nameOverride = std::nullopt,
                bool presence = false);
  void showGroup(const std::string& name);

  const std::string& initials() const { return initials_; }
  PresenceMark mark() const { return mark_; }
  bool isBot() const { return bot_; }
  bool isGroup() const { return group_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double radius_;
  std::string initials_ = "?";
  int colour_ = 0;
  bool bot_ = false;
  bool group_ = false;
  PresenceMark mark_ = PresenceMark::none;
};

}  // namespace vantrel
