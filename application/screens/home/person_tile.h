#pragma once
// One person of a people list: the picture (radius 28) with the presence mark where presence may
// be shown, the first name, and on the compact tiles the presence label; a tap runs the person
// flow. The desktop chip form leaves out the label and selects the opened chat into the panel.
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/button.h>

#include "application/models/social/app_user.h"
#include "application/screens/home/connection_flow.h"
#include "platform/async/guarded.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class AvatarView;

class PersonTile : public Gtk::Button {
 public:
  struct Options {
    std::optional<int> width;  // none: 76, or the parent's width with `fill`
    bool fill = false;
    bool chip = false;  // the desktop strip's chip
    ConversationOpened onConversationOpened;
  };
  PersonTile(platform::state::ProviderContainer& container, AppUser person, Options options);
  // What a tile made now would show of `person` (the record, the presence setting, the label's
  // words): a strip keeps a tile whose key has not changed.
  static std::string lookKey(platform::state::ProviderContainer& container, const AppUser& person, bool chip);
  const AppUser& person() const { return person_; }
  AvatarView& avatar() { return *avatar_; }

 private:
  platform::state::ProviderContainer& container_;
  AppUser person_;
  Options options_;
  AvatarView* avatar_ = nullptr;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
