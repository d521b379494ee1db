#pragma once
// The chat's notice while the desktop keyring is locked or absent: unsent messages and drafts
// are stored unencrypted on this device until it unlocks, and an encrypted chat cannot send
// until then (its messages wait). "Unlock" opens the keyring's own prompt.
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "application/core/session/keyring_watch.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct ChatKeyringNoticeTexts {
  static std::string lockedBody(bool encryptedChat, bool hu);
  static std::string unlock(bool unlocking, bool hu);
};

class ChatKeyringNotice : public Gtk::Box {
 public:
  ChatKeyringNotice(platform::state::ProviderContainer& container, std::string conversationId);

  std::string text() const { return text_.get_text(); }
  Gtk::Button& unlockButton() { return unlock_; }
  bool shown() const { return strip_.get_visible(); }

 private:
  void apply();

  platform::state::ProviderContainer& container_;
  platform::state::WatchScope watch_;
  std::string conversationId_;
  bool hungarian_ = false;
  KeyringWatchState keyring_;
  bool encrypted_ = false;
  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Image icon_;
  Gtk::Label text_;
  Gtk::Button unlock_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
