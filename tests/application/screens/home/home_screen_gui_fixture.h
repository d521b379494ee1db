/*
 * Lets a home screen test act on one side and check the other: widget searches look into the
 * running app, while calls on server_ read or change what the devserver holds. The helpers that
 * pass token_ speak as the signed-in user, so they come after signIn; the /api/dev calls carry no
 * token and can seed people before it. Searches hand back null, false or an empty value on a miss
 * instead of failing the test, which leaves the assertion to the caller. Where a result arrives
 * later, the helpers pump until it is there.
 */
#pragma once
// The home screen tests' fixture: the signed-in home of HomeGuiFixture with helpers that find
// its rows, pages and buttons, seed people and pictures on the server and read pixels back.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "application/app_startup.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/platform_channels.h"
#include "application/core/data/connections_notifier.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/group_info_rules.h"
#include "application/core/home/incoming_share_dispatch.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/chat/chat_search_screen.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/screens/home/group_info_screen.h"
#include "application/screens/home/desktop_left_rail.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_module_cards.h"
#include "application/screens/home/new_group_screen.h"
#include "application/screens/home/people_screen.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/assistant/morning_routine.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/home/home_texts.h"
#include "application/core/local_db/local_db.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/privacy/screen_security.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "application/widgets/privacy/allow_one_screenshot_footer_button.h"
#include "application/widgets/privacy/screen_security_off_badge.h"
#include "application/core/home/home_feature.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/session_position.h"
#include "application/core/data/show_offline_banner_notifier.h"
#include "application/widgets/account/offline_reconnect_banner.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/home/home_footer_icon_button.h"
#include "application/widgets/kit/pastel_icon_button.h"
#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/home/home_no_internet_icon.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/no_keyring.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "support/modal_queries.h"

namespace home_screen_gui {

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

using testsupport::buttonLabelled;
using testsupport::findWidget;

using testsupport::topModal;
using testsupport::showsLabel;

// Looks in the topmost modal alone, so the same label on the page beneath is never pressed. False
// means either that no such button was there or that the app did not come to rest after the click;
// a dialog that follows may still need its own wait.
inline bool pressModal(const std::string& label) {
  auto* b = buttonLabelled(topModal(), label);
  if (!b) return false;
  b->clicked();
  return pumpUntilIdle();
}


// Tests use it through TEST_F, so each one gets a fresh object with its own container_, server_
// and window_ members from the base fixture.
class HomeGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // The list is fetched again on every pass and checked for null first, because it may not be
  // built yet when the wait begins.
  bool listShows(HomeScreen& home, const std::string& text) {
    return pumpUntilDone([&] { return home.homeList() && showsLabel(home.homeList(), text); });
  }
  // Turns the email into a user id, then posts to the direct route for that person and returns the
  // id of the conversation in the answer. The email has to belong to someone the signed-in user
  // can see, or the post goes out with an empty id.
  std::string directWith(const std::string& email) {
    const auto users = server_->call("GET", "/api/users", nullptr, token_)["users"];
    std::string other;
    for (const auto& u : users)
      if (u["email"] == email) other = u["id"];
    return server_->call("POST", "/api/conversations/direct", {{"userId", other}}, token_)["conversation"]["id"];
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "home"); }
  // Leaves Demo Two as Demo One's only seeded person (the seed's pending and declined requesters
  // go out of the people lists), for tests that count the people.
  void onlyDemoTwoSeeded() {
    // The tests call this before signIn, so the first people list the app loads already lacks
    // these two.
    for (const char* email : {"demo3@example.com", "demo4@example.com"})
      server_->call("POST", "/api/dev/users/active", {{"email", email}, {"isActive", false}});
  }
  std::string userIdOf(const std::string& email) {
    // The json(...) copy is what the loop walks: the range holds on to that copy, whereas a
    // reference into the call's temporary answer would outlive the answer.
    for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
      if (u["email"] == email) return u["id"];
    // An unknown email gives an empty string, not a failure.
    return {};
  }
  // The bearer decides whose view is read: a per-user field such as hiddenFromChats comes back as
  // that user sees it.
  json serverConversation(const std::string& id, const std::string& bearer) {
    for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, bearer)["conversations"]))
      if (c["id"] == id) return c;
    // A JSON null marks a conversation that this user's list does not hold; callers test it with
    // is_null.
    return nullptr;
  }
  std::vector<std::string> serverMembers(const std::string& id) {
    const auto c = serverConversation(id, token_);
    // A missing conversation and one without members both give an empty vector.
    return c.is_null() ? std::vector<std::string>{} : c["members"].get<std::vector<std::string>>();
  }
  GroupInfoScreen* openGroupInfo(const std::string& id) {
    // The push is detached because its task is not awaited here; the wait below watches for the
    // page itself to become the visible one.
    pushAppPage(appNavigator(), groupInfoPage(id)).detach();
    GroupInfoScreen* page = nullptr;
    // The assignment inside the condition keeps the last cast, so a time-out or a different page
    // on top leaves page null for the caller to assert on.
    pumpUntilDone([&] { return (page = dynamic_cast<GroupInfoScreen*>(app_->visiblePage())) != nullptr; });
    return page;
  }
  std::vector<Gtk::Button*> removeButtons(Gtk::Widget* root) {
    std::vector<Gtk::Button*> out;
    // The match refuses every button after noting it, so the search runs through the whole tree
    // and collects instead of stopping at the first hit.
    findWidget<Gtk::Button>(root, [&](Gtk::Button& b) {
      if (b.get_name() == "GroupRemoveMember" && b.get_mapped()) out.push_back(&b);
      return false;
    });
    return out;
  }
  // Without a match the first widget of type W is taken, mapped or not; pass a match when
  // visibility matters.
  template <class W>
  W* find(Gtk::Widget* root, const std::function<bool(W&)>& match = [](W&) { return true; }) {
    return findWidget<W>(root, match);
  }
  // A widget that exists but is hidden counts as absent, which lets tests check that a banner has
  // gone.
  Gtk::Widget* mappedNamed(Gtk::Widget* root, const std::string& name) {
    return findWidget<Gtk::Widget>(root, [&](Gtk::Widget& w) { return w.get_name() == name && w.get_mapped(); });
  }
  void refreshUsers() {
    // Blocks until the refresh has finished, so the provider is up to date on return; the widgets
    // still need a pump to follow it.
    platform::blockOn(platform::state::notifierOf(container_, usersProvider).refreshUsers());
  }
  // A solid 64 x 64 PNG stored on the server as a media file: its url.
  std::string seedPicture(guint32 rgba) {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
    // The fill value is read as red, green, blue, alpha from the high byte down: 0xff0000ff is
    // opaque red.
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", &error, nullptr));
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    // Copied into a string first, because the encoded buffer is freed on the next line.
    const std::string base64 = b64;
    g_free(b64);
    g_free(buffer);
    return server_->call("POST", "/api/dev/media-picture", {{"base64", base64}, {"contentType", "image/png"}})["url"];
  }
  // The colour on screen at the centre of `w`.
  std::array<int, 3> pixelAtCentre(Gtk::Widget& w) {
    // Coordinates are relative to the widget and the division drops the remainder: a 65 x 64
    // widget is read at 32, 32.
    return testsupport::drawnPixel(w, w.get_allocated_width() / 2, w.get_allocated_height() / 2);
  }

};

}  // namespace home_screen_gui
