#pragma once
// One contact of a direct conversation: picture, shown name (the local nickname first),
// presence, battery and clients; the conversation's encryption, the nickname and the seen-status
// switch (for a bot: whether the chat shows in the list); the shared links; and the two
// on-device actions "Empty chat" and "Delete chat" (none of the latter for a bot).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "application/core/shell/app_page.h"
#include "application/models/social/app_user.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class AvatarView;

class ContactInfoScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ContactInfoScreen";
  explicit ContactInfoScreen(const AppPage& page);

  const std::string& userId() const { return userId_; }
  const std::string& conversationId() const { return conversationId_; }
  std::string shownName() const { return name_.get_text(); }
  Gtk::Switch& e2eSwitch() { return e2e_; }
  Gtk::Switch& hideSeenSwitch() { return hideSeen_; }
  Gtk::Switch& hiddenFromChatsSwitch() { return hiddenFromChats_; }
  bool actionInProgress() const { return acting_; }

 private:
  Gtk::Widget* card();
  Gtk::Button* row(Gtk::Box& card, const char* icon, const std::string& title, const std::string& subtitle,
                   Gtk::Widget* trailing, bool destructive = false);
  void refresh();
  void loadClients();
  platform::Task<void> fetchClients();
  platform::Task<void> loadSafetyNumber();
  platform::Task<void> setE2e(bool on);
  platform::Task<void> setHideSeen(bool on);
  platform::Task<void> setHiddenFromChats(bool on);
  platform::Task<void> editNickname();
  platform::Task<void> emptyChat();
  platform::Task<void> deleteChat();
  std::optional<AppUser> contact();

  std::string userId_;
  std::string conversationId_;
  platform::state::WatchScope scope_;
  bool bot_ = false;
  bool acting_ = false;
  bool e2eBusy_ = false;
  bool applying_ = false;  // switches set from state, not by the user
  std::optional<std::vector<std::string>> clients_;
  std::optional<std::string> safetyNumber_;
  bool safetyAsked_ = false;

  Gtk::Label title_;
  AvatarView* avatar_ = nullptr;
  Gtk::Label name_;
  Gtk::Label presence_;
  Gtk::Label battery_;
  Gtk::Label clientsCaption_;
  Gtk::Label clientsLine_;
  Gtk::Box safetyRow_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label safetyText_;
  Gtk::Switch e2e_;
  Gtk::Switch hideSeen_;
  Gtk::Switch hiddenFromChats_;
  Gtk::Button* emptyRow_ = nullptr;
  Gtk::Button* deleteRow_ = nullptr;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
