// The home against the devserver under Xvfb: shared files, albums and pictures reaching the media
// bank, a chat, the upload queue and the outbox; the contact page's media and picture, the bot's
// page, the capture protection badge and footer, and the module cards with the update offer.
#include "application/core/upload/upload_private_files.h"
#include "application/core/app_update/app_update_notifier.h"
#include "platform/prefs/preferences.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"
#include "support/on_scope_exit.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

// Drives the two share dispatchers directly, with no share sheet: the media bank path first, then
// the chat path. The results are read back from the server and from the upload folder, so what
// counts is what arrived, not what a widget shows.
TEST_F(HomeGuiTest, SharedFilesReachTheMediaBankAndASharedAlbumReachesAChat) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  showHome();
  // Awaited here because the chat lookup further down dereferences valueOrNull() without a check,
  // which needs a loaded conversation list.
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());

  // Two files for the media bank (a text beside them is not uploaded); each is copied privately
  // first, and the batch's toast comes once both are in.
  const auto source = dir_.path() / "my photo (1).png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 32);
    // The fill colour is packed as red, green, blue, alpha: 0xE35D6AFF is E3, 5D, 6A and an alpha
    // of FF, which has no effect in a pixbuf created without an alpha channel.
    pb->fill(0xE35D6AFF);
    pb->save(source.string(), "png");
  }
  const auto notes = dir_.path() / "notes.txt";
  std::ofstream(notes) << "shared notes";
  // For the two files the path is a place on disk; the text entry carries its words in the same
  // field and has no name. The dispatcher therefore has to tell them apart by type before it
  // touches the file system.
  std::vector<IncomingShareFile> batch = {
      {.path = source.string(), .type = "image", .name = "my photo (1).png"},
      {.path = notes.string(), .type = "file", .name = "notes.txt"},
      {.path = "just words", .type = "text", .name = ""},
  };
  int added = 0;
  platform::blockOn(dispatchIncomingShareToMediaBank(container_, batch, [&] { ++added; }));
  // The toast callback is waited for separately, as the dispatch may return before the uploads are
  // through. The wait ends at the first call; a second, late one would show in the later check
  // that the count is still 1.
  ASSERT_TRUE(pumpUntilDone([&] { return added == 1; }));
  std::vector<std::string> names;
  // The json(...) around the expression makes a copy that the loop keeps alive. Without it the
  // loop would run over a reference into the response, a temporary that is gone before the first
  // pass.
  for (const auto& item : json(server_->call("GET", "/api/media-bank?limit=60", nullptr, token_)["items"]))
    names.push_back(item["media"]["name"]);
  EXPECT_NE(std::find(names.begin(), names.end(), "my photo (1).png"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "notes.txt"), names.end());
  // Together with the two lookups, the exact size shows that the text entry made no item. The
  // order of the list is left open.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(source)) << "the shared file itself stays";
  std::vector<std::filesystem::path> copies;
  for (const auto& e : std::filesystem::directory_iterator(UploadPrivateFiles::dir())) {
    // The copy's name is a prefix, something variable, and the cleaned original name. Each run of
    // spaces and brackets shows as one underscore: in "my photo (1).png" the pair " (" becomes a
    // single "_", which gives "my_photo_1_.png".
    const auto name = e.path().filename().string();
    if (name.rfind("share_mb_", 0) == 0 && name.find("_my_photo_1_.png") != std::string::npos) copies.push_back(e.path());
  }
  ASSERT_FALSE(copies.empty()) << "the copy waits in the upload pipeline's own folder";
  // The mask keeps the nine read, write and execute bits, and the comparison is exact: mode 0600
  // passes, while 0640 or 0644 would fail.
  EXPECT_EQ(std::filesystem::status(copies.front()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  for (const auto& c : copies) std::filesystem::remove(c);
  // A text-only batch does nothing.
  platform::blockOn(dispatchIncomingShareToMediaBank(container_, {batch[2]}, [&] { ++added; }));
  // Still 1 covers two things: the text-only batch called nothing, and the first batch did not
  // report twice.
  EXPECT_EQ(added, 1);

  // A shared album link becomes an album message; a text without one sends nothing.
  const std::string key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // 32 bytes, base64url
  std::string photo;
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
    pb->fill(0x5CCBB4FF);
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "jpeg", nullptr, nullptr));
    // Both C calls hand over memory that this block must release with g_free. The string takes its
    // own copy of the encoded text, so it stays valid after both buffers are gone.
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    photo = b64;
    g_free(b64);
    g_free(buffer);
  }
  const auto album = server_->call(
      "POST", "/api/dev/albums",
      {{"keyB64", key}, {"title", "Trip"}, {"members", {{{"kind", "image"}, {"name", "a.jpg"}, {"dataB64", photo}}}}});
  // The token travels as a query parameter, while the key sits behind the "#". A URL's fragment is
  // not part of an HTTP request, so a plain fetch of this link would not carry the key.
  const std::string link = server_->url() + "/a/" + album["albumId"].get<std::string>() + "?t=" +
                           album["token"].get<std::string>() + "#k=" + key;
  Conversation chat;
  for (const auto& c : *container_.read(conversationsProvider).valueOrNull())
    if (c.id == direct) chat = c;
  // If the loop found no match, chat is still default-constructed; stopping here keeps the
  // dispatch from running against a conversation with the wrong id.
  ASSERT_EQ(chat.id, direct);
  int sent = 0;
  // Both entries have the type galleryAlbum, so the type alone cannot decide what is sent. The
  // first has words and blanks around its link, which has to be found inside the text; the second
  // has no link to find.
  std::vector<IncomingShareFile> albums = {{.path = "  see " + link + "  ", .type = "galleryAlbum", .name = ""},
                                           {.path = "no album here", .type = "galleryAlbum", .name = ""}};
  platform::blockOn(dispatchIncomingShareToConversation(container_, albums, chat, [&] { ++sent; }));
  EXPECT_EQ(sent, 1) << "one toast, for the one album sent";
  // The predicate asks the server afresh on each poll, since the message may be stored there only
  // after the dispatch has returned.
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& m : json(server_->call("GET", "/api/conversations/" + direct + "/messages", nullptr, token_)["messages"]))
      if (m["type"] == "galleryAlbum") return true;
    return false;
  }));
}

// Fills the chat and the cache before the page opens, then compares the page with those known
// numbers, deletes through the dialog, and opens a second page to see that the empty state comes
// from stored data and not from the old widget.
TEST_F(HomeGuiTest, ContactPagePreviewsTheChatsMediaAndDeletesWhatThisDeviceCachesOfIt) {
  // Must come before the first getFile: with both roots below the test's own folder, the size on
  // the cache card can be compared with the bytes of these five files alone.
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  const std::string direct = directWith("demo2@example.com");
  const std::string twoId = userIdOf("demo2@example.com");
  // Hidden messages are kept in the preferences. Any left over from a run that stopped midway
  // would be missing from the preview and break the count of five.
  ContactPrefs{}.unhideAllMedia(direct);
  // Five pictures from the peer; every one is already on this device.
  const guint32 colours[] = {0xE35D6AFF, 0x5CCBB4FF, 0x7C6FF0FF, 0xF2B84BFF, 0x3A8DDEFF};
  std::vector<std::string> urls;
  std::int64_t cachedBytes = 0;
  for (guint32 c : colours) {
    const std::string url = seedPicture(c);
    urls.push_back(url);
    const json media = {{"url", url}, {"mimeType", "image/png"}, {"name", "pic.png"}, {"width", 64}, {"height", 64}};
    server_->call("POST", "/api/dev/chat/as-user",
                  {{"email", "demo2@example.com"},
                   {"event", "message:send"},
                   {"payload", {{"conversationId", direct}, {"type", "image"}, {"media", media}}}});
    const auto file = platform::blockOn(MediaCache::getFile(container_.read(apiProvider), url));
    // Adds the size of the file on disk, not of the picture as it was made. The sum goes through
    // formatCacheBytes later, so the page's text is compared in the same rounded form.
    cachedBytes += static_cast<std::int64_t>(std::filesystem::file_size(file));
  }
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ContactInfoScreen* page = nullptr;
  // The predicate also assigns page, so the pointer is set by the time the wait succeeds. The page
  // opened after the deletion is a new one, and the same pattern fetches it again there.
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->mediaState() == ContactInfoScreen::MediaState::loaded; }));
  EXPECT_EQ(page->previewItems().size(), 5u);
  // Five items but four tiles: the badge stands for the rest, 5 - 4 = 1, hence "+1".
  EXPECT_EQ(page->previewTileCount(), 4u);
  EXPECT_EQ(page->previewBadgeText(), "+1");
  EXPECT_NE(mappedNamed(page, "ContactMediaSeeAll"), nullptr);
  EXPECT_NE(mappedNamed(page, "ContactMediaBadge"), nullptr);
  ASSERT_TRUE(page->mediaCacheCardShown());
  ASSERT_TRUE(pumpUntilDone([&] { return page->cacheSizeText() == formatCacheBytes(cachedBytes); }))
      << page->cacheSizeText() << " instead of " << formatCacheBytes(cachedBytes);
  EXPECT_NE(mappedNamed(page, "ContactWallpaperRow"), nullptr);
  EXPECT_NE(mappedNamed(page, "ContactChangePhoto"), nullptr);
  // The tiles show the pictures themselves.
  ASSERT_TRUE(pumpUntilDone([&] {
    int shown = 0;
    // Returning false for each widget keeps the search going through the whole page, which turns
    // it into a counter. Returning true would stop at the first tile and the count could never
    // reach 4.
    findWidget<E2eMediaViewBase>(page, [&](E2eMediaViewBase& v) {
      shown += v.showsPicture();
      return false;
    });
    return shown == 4;
  }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("contact_info_media_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  // Setting the mode and having it applied are two steps. Painting is waited for only after the
  // second, or the picture could still show the light theme.
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("contact_info_media_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // "Delete all media": asked first; then hidden here, out of the cache, and back to the chat's
  // page below.
  page->deleteAllMediaRow()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topModal() != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Delete media from this device?"));
  ASSERT_TRUE(pressModal("Cancel"));
  // Read straight after the cancel, and the dialog is then opened a second time, so the deletion
  // below is known to start from a chat with nothing hidden.
  EXPECT_TRUE(container_.read(hiddenMessagesProvider(direct)).empty()) << "a cancel changes nothing";
  page->deleteAllMediaRow()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ContactInfoScreen*>(app_->visiblePage()) == nullptr; }));
  // One hidden entry for each of the five messages, and no cached file for any of their URLs.
  // These are two separate stores, and clearing only one would either leave the tiles up or keep
  // the bytes on disk.
  EXPECT_EQ(container_.read(hiddenMessagesProvider(direct)).size(), 5u);
  for (const auto& url : urls) EXPECT_FALSE(MediaCache::cachedFile(container_.read(apiProvider), url)) << url;

  // Opened again: nothing to preview, the header row is inert and the cache card is gone.
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->mediaState() == ContactInfoScreen::MediaState::loaded; }));
  EXPECT_TRUE(page->previewItems().empty());
  EXPECT_FALSE(page->mediaCacheCardShown());
  EXPECT_EQ(mappedNamed(page, "ContactMediaSeeAll"), nullptr);
  EXPECT_TRUE(showsLabel(page, "No photos or videos in this chat yet."));
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info_media_empty");
  // Undoes the hiding in the stored preferences. The page is then closed and the loop runs idle
  // before the cache roots go back, so the page is no longer open when the paths change under it.
  ContactPrefs{}.unhideAllMedia(direct);
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());
  MediaCache::setRootsForTesting({}, {});
}

// Covers one page class for two kinds of contact: a person, whose picture can be chosen on this
// device, and a bot, whose page lacks some rows and has a routine switch of its own.
TEST_F(HomeGuiTest, ContactPictureChosenHereOpensFullSizeAndTheBotsPageSwitchesTheMorningRoutine) {
  server_->call("POST", "/api/dev/users", {{"email", "helper@example.com"}, {"displayName", "Zed Helper"}, {"isBot", true}});
  const auto dir = dir_.path() / "avatars";
  std::filesystem::create_directories(dir);
  // Runs on each way out, also when an ASSERT returns early. The order matters: pages are closed
  // and pending work finishes first, and only then does the avatar folder go back to its default.
  testsupport::OnScopeExit restore([] {
    popToHome(appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    ContactPrefs::setAvatarDirectoryForTesting({});
  });
  ContactPrefs::setAvatarDirectoryForTesting(dir);
  // The suite's preferences outlive a failed run: the routine starts at its default.
  platform::prefs::Preferences::instance().remove(kMorningRoutinePrefKey);
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string direct = directWith("demo2@example.com");
  const std::string twoId = userIdOf("demo2@example.com");
  const std::string botId = userIdOf("helper@example.com");
  const std::string botChat = directWith("helper@example.com");
  refreshUsers();
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ContactInfoScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Demo Two"; }));
  EXPECT_FALSE(page->fullSizePicture().has_value()) << "no picture anywhere: the tap opens nothing";

  // A picture chosen on this device: stored in the avatar folder, shown, and opened full size.
  const auto source = dir_.path() / "chosen.png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 48, 48);
    pb->fill(0x5CCBB4FF);
    pb->save(source.string(), "png");
  }
  platform::blockOn(page->changeAvatarFrom(source.string()));
  EXPECT_FALSE(page->actionInProgress());
  const auto stored = ContactPrefs{}.localAvatarPath(twoId);
  ASSERT_TRUE(stored.has_value());
  // The path must lie in the avatar folder and not be the source's own path, so the picture was
  // copied and does not depend on the chosen file staying where it was.
  EXPECT_EQ(std::filesystem::path(*stored).parent_path(), dir);
  auto* avatar = find<AvatarView>(page, [](AvatarView& a) { return a.get_name() == "ContactInfoAvatar"; });
  ASSERT_NE(avatar, nullptr);
  // Both conditions are needed: the path tells which file the avatar was given, showsPicture()
  // that a picture is really up.
  ASSERT_TRUE(pumpUntilDone([&] { return avatar->localPicturePath() == stored && avatar->showsPicture(); }));
  ASSERT_TRUE(page->fullSizePicture().has_value());
  EXPECT_EQ(page->fullSizePicture()->localPath, stored);
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info_local_picture");
  auto* ring = find<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "ContactInfoAvatarButton"; });
  ASSERT_NE(ring, nullptr);
  ring->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<MediaGalleryScreen*>(app_->visiblePage()) != nullptr; }))
      << "the picture did not open full size";
  popAppRoute(appNavigator());
  // Compared with the same pointer: the page below the gallery was kept, not rebuilt, so the
  // checks that follow may go on using page.
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ContactInfoScreen*>(app_->visiblePage()) == page; }));
  // The file gone behind the page's back: no local picture to open.
  std::filesystem::remove(*stored);
  // Nothing but the file has changed since this returned a value, so the method has to look at the
  // disk on each call and cannot rely on the stored path.
  EXPECT_FALSE(page->fullSizePicture().has_value());
  // A file that cannot be copied fails the change (to the error hooks) and clears the flag.
  EXPECT_ANY_THROW(platform::blockOn(page->changeAvatarFrom((dir_.path() / "missing.png").string())));
  EXPECT_FALSE(page->actionInProgress());
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());

  // The bot: no camera, no "Delete chat", the morning routine that the server learns of.
  pushAppPage(appNavigator(), contactInfoPage(botId, botChat)).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Zed Helper"; }));
  EXPECT_EQ(mappedNamed(page, "ContactChangePhoto"), nullptr);
  EXPECT_EQ(mappedNamed(page, "ContactDeleteChatRow"), nullptr);
  EXPECT_NE(mappedNamed(page, "ContactMorningRoutineRow"), nullptr);
  EXPECT_FALSE(page->fullSizePicture().has_value()) << "a bot without a server picture opens nothing";
  ASSERT_TRUE(page->morningRoutineSwitch().get_active()) << "on by default";
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info_bot");
  page->morningRoutineSwitch().set_active(false);
  // Only the server's answer is waited for. The provider and the stored preference are read right
  // after it without a wait, so both must have their new value by the time the server reports
  // false.
  ASSERT_TRUE(pumpUntilDone([&] {
    return !server_->call("GET", kMorningRoutinePath, nullptr, token_)["enabled"].get<bool>();
  }));
  EXPECT_FALSE(container_.read(orlaineMorningRoutineProvider));
  EXPECT_EQ(platform::prefs::Preferences::instance().getBool(kMorningRoutinePrefKey), std::optional<bool>(false));
  // The opposite direction: the setting changes through its notifier and the switch must follow.
  // It also leaves the routine switched on again.
  platform::blockOn(platform::state::notifierOf(container_, orlaineMorningRoutineProvider).setEnabled(true));
  EXPECT_TRUE(page->morningRoutineSwitch().get_active()) << "the switch follows the setting";
}

TEST_F(HomeGuiTest, TheHomeShowsTheCaptureProtectionBadgeOnlyWhileProtectionIsOff) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 800);
  auto& home = showHome();
  // The list has to be filled before the missing badge means anything; on an empty home it would
  // be missing in any case.
  ASSERT_TRUE(listShows(home, "Demo Two"));
  // Looks the badge up anew on each call instead of keeping a pointer, because it comes and goes
  // with the setting.
  auto badge = [&] { return mappedNamed(home.homeList(), "ScreenSecurityOffBadge"); };
  EXPECT_EQ(badge(), nullptr) << "protection is on by default";
  platform::blockOn(platform::state::notifierOf(container_, screenSecurityProvider).setEnabled(false));
  ASSERT_TRUE(pumpUntilDone([&] { return badge() != nullptr; }));
  EXPECT_TRUE(showsLabel(home.homeList(), "Screen capture protection is off"));
  EXPECT_EQ(platform::prefs::Preferences::instance().getBool(kScreenSecurityPrefKey), std::optional<bool>(false));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("screen_security_off_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("screen_security_off_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  // The setting is stored in the preferences, so it is switched back on here, which also checks
  // that the badge goes away.
  platform::blockOn(platform::state::notifierOf(container_, screenSecurityProvider).setEnabled(true));
  ASSERT_TRUE(pumpUntilDone([&] { return badge() == nullptr; }));
}

TEST_F(HomeGuiTest, SharedPicturesGoThroughTheUploadQueueAndAPackageThroughTheOutbox) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  Conversation chat;
  for (const auto& c : *container_.read(conversationsProvider).valueOrNull())
    if (c.id == direct) chat = c;
  ASSERT_EQ(chat.id, direct);
  const auto picture = dir_.path() / "shared picture.png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
    pb->fill(0x7C6FF0FF);
    pb->save(picture.string(), "png");
  }
  const auto package = dir_.path() / "tool.apk";
  // The length is given as 8: two letters, two escaped bytes and the four letters of "tool". The
  // second escape ends at the "t", which is not a hex digit, so the word is not swallowed by it.
  std::ofstream(package, std::ios::binary) << std::string("PK\x03\x04tool", 8);
  std::vector<IncomingShareFile> batch = {
      {.path = picture.string(), .type = "image", .name = "shared picture.png"},
      {.path = package.string(), .type = "file", .name = "tool.apk"},
  };
  // The picture is a job of the upload queue under this chat, with no outbox entry; the package
  // is the outbox's (its pending bubble's upload).
  std::map<std::string, bool> jobHasOutboxEntry;
  // Jobs are noted while they are in the queue, so the final check does not need them to be listed
  // still. A later update of the same file overwrites the earlier note. The subscription lives in
  // sub and lasts until the test ends.
  auto sub = container_.listen(mediaUploadQueueProvider, [&](const auto*, const MediaUploadJobList& jobs) {
    for (const auto& j : jobs)
      if (j.conversationId == direct) jobHasOutboxEntry[j.fileName] = j.outboxId.has_value();
  });
  int toasts = 0;
  bool dispatched = false;
  // Started detached instead of through blockOn: the dispatch waits for the preview, and the
  // send() that answers it comes from this same function further down. The lambda has a name
  // because the coroutine reads its captures from the lambda object, which must outlive it.
  auto dispatch = [&]() -> platform::Task<void> {
    auto t = dispatchIncomingShareToConversation(container_, batch, chat, [&] { ++toasts; });
    co_await std::move(t);
    dispatched = true;
  };
  dispatch().detach();
  // The picture is seen first, in the capture preview.
  ASSERT_TRUE(pumpUntilDone([&] { return MediaCapturePreviewScreen::current() != nullptr; }));
  EXPECT_EQ(MediaCapturePreviewScreen::current()->fileName(), "shared picture.png");
  MediaCapturePreviewScreen::current()->send();
  ASSERT_TRUE(pumpUntilDone([&] { return dispatched; }));
  auto typesOnServer = [&] {
    std::vector<std::string> types;
    for (const auto& m : json(server_->call("GET", "/api/conversations/" + direct + "/messages", nullptr, token_)["messages"]))
      types.push_back(m["type"]);
    return types;
  };
  // Exactly one message of each type: a picture that went through both the queue and the outbox
  // would be counted twice.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto t = typesOnServer();
    return std::count(t.begin(), t.end(), "image") == 1 && std::count(t.begin(), t.end(), "file") == 1;
  }));
  ASSERT_TRUE(pumpUntilDone([&] { return toasts == 1; })) << "one toast once both were sent";
  // The whole map is compared, so a further job for this chat under another name would fail the
  // test as well.
  EXPECT_EQ(jobHasOutboxEntry, (std::map<std::string, bool>{{"shared picture.png", false}, {"tool.apk", true}}));
}

namespace {

// The module sources on the server: a newer published release, a web-app catalog and a tracked
// pet that is live.
void seedServerModules(testsupport::DevServer& server) {
  server.call("POST", "/api/dev/downloads", {{"offer", true}});
  server.call("POST", "/api/dev/web-apps",
              {{"email", "demo1@example.com"},
               {"catalog",
                {{"iconsPerRow", 4},
                 {"entries", json::array({{{"id", "app_1"}, {"name", "Maps"}, {"url", "https://maps.example"}},
                                          {{"id", "app_2"}, {"name", "Recipes"}, {"url", "https://food.example"}}})}}}});
  // nlohmann turns braces into an object when each element is a pair starting with a string, which
  // is what the pet is. json::array states outright that the list around it is an array, even with
  // a single entry.
  server.call("POST", "/api/dev/tractive",
              {{"email", "demo1@example.com"},
               {"enabled", true},
               {"access", true},
               {"pets", json::array({{{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}, {"liveActive", true}}})}});
}

// Once signed in: a ticket leaving in 3 hours in this device's journal.
int64_t ticketTimeMs(platform::state::ProviderContainer& container) {
  // Gives -1 when the row is missing or has no date. Otherwise it is the stored value, so the
  // card's date line is compared with what the database holds.
  auto row = platform::blockOn(container.read(localDbInputProvider)->loadJournalItem("ticket-1"));
  return row && row->ticketDateMs ? *row->ticketDateMs : -1;
}

// An ASSERT needs a function returning void, and it leaves only this helper: on a null database
// the calling test goes on without a ticket.
void seedTicket(platform::state::ProviderContainer& container) {
  auto db = container.read(localDbInputProvider);
  ASSERT_NE(db, nullptr);
  platform::blockOn(db->init());
  JournalItemRow ticket;
  ticket.localId = "ticket-1";
  ticket.kind = "ticket";
  ticket.title = "Train to Vienna";
  ticket.ticketDateMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            (std::chrono::system_clock::now() + std::chrono::hours(3)).time_since_epoch())
                            .count();
  platform::blockOn(db->saveJournalItem(ticket));
}

}  // namespace

// The server's modules are seeded before signing in, the ticket after it, as it goes into the
// signed-in user's local database, and both before the home is shown.
TEST_F(HomeGuiTest, CompactHomeShowsTheUpdateTicketWebAppsAndPetCardsAndEachOpensItsPage) {
  layout(AppLayoutPreference::mobile);
  seedServerModules(*server_);
  signIn("demo1@example.com");
  seedTicket(container_);
  window_->set_default_size(420, 1400);
  auto& home = showHome();
  HomeModuleCards* modules = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards().size() == 3;
  })) << "update, ticket and web apps";
  using C = HomeModuleCard;
  EXPECT_EQ(modules->cards(), (std::vector<C>{C::appUpdate, C::upcomingTicket, C::webApps}));
  auto* cards = find<MobileHomeCards>(home.homeList());
  ASSERT_NE(cards, nullptr);
  // The size is checked first because the predicate may run while the list is still short. In this
  // layout the pet card stands beside the module cards as the second entry, not inside them.
  ASSERT_TRUE(pumpUntilDone([&] {
    return cards->cards().size() >= 2 && cards->cards()[0] == HomeCard::modules &&
           cards->cards()[1] == HomeCard::kittenTracking;
  }));
  KittenTrackingCard* pets = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    pets = find<KittenTrackingCard>(home.homeList());
    return pets && pets->showing() == KittenHomeCard::card && !pets->rows().empty();
  }));
  ASSERT_EQ(pets->rows().size(), 1u);
  EXPECT_EQ(pets->rows()[0].title, "Mici");
  EXPECT_TRUE(showsLabel(home.homeList(), "KITTENS"));
  EXPECT_TRUE(showsLabel(home.homeList(), "LIVE"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Update available"));
  EXPECT_TRUE(showsLabel(home.homeList(), "v2.8.3-261220 \u00b7 3.0 MB"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Upcoming ticket"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Train to Vienna"));
  auto* ticket = find<HomeUpcomingTicketCard>(home.homeList());
  ASSERT_NE(ticket, nullptr);
  // The ticket was set to exactly three hours ahead, and time has passed since: 5 seconds later 2
  // h 59 min 55 s remain, shown as "2h 59m". The full "3h" is accepted too; a home that took over
  // a minute to get here would fail.
  EXPECT_EQ(ticket->line().rfind("Other \u00b7 In 2h 59m", 0) == 0 || ticket->line() == "Other \u00b7 In 3h", true)
      << ticket->line();
  EXPECT_EQ(ticket->dateLine(), formatTicketDate(ticketTimeMs(container_)));
  auto* apps = find<WebAppsHomeSection>(home.homeList());
  ASSERT_NE(apps, nullptr);
  EXPECT_EQ(apps->tileNames(), (std::vector<std::string>{"Maps", "Recipes"}));
  EXPECT_TRUE(showsLabel(home.homeList(), "Web Apps"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("compact_module_cards_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("compact_module_cards_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // Each card opens its module's page.
  auto opens = [&](Gtk::Button& b, const std::string& pageType) {
    b.clicked();
    const bool opened = pumpUntilDone([&] { return app_->visiblePage() && app_->visiblePage()->get_name() == pageType; });
    popToHome(appNavigator());
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
    return opened;
  };
  EXPECT_TRUE(opens(*ticket, "JournalTicketPreviewScreen"));
  auto* tracker = find<Gtk::Button>(pets);
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(opens(*tracker, "KittenTrackingScreen"));
  auto* update = find<AppUpdateHomeCard>(home.homeList());
  ASSERT_NE(update, nullptr);
  auto* tile = find<Gtk::Button>(apps, [](Gtk::Button& b) { return b.get_tooltip_text() == "Maps"; });
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(opens(*tile, "WebAppViewerScreen"));

  // Skip hides the offer (and every build up to it); the other cards stay.
  update->skipButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards() == std::vector<C>{C::upcomingTicket, C::webApps};
  })) << container_.read(appUpdateProvider).skippedBuildNumber << " " << (modules ? modules->cards().size() : 99);
  EXPECT_EQ(find<AppUpdateHomeCard>(home.homeList()), nullptr);
  // The skip is kept across starts; the next test of this process starts without it.
  platform::prefs::Preferences::instance().remove(kAppUpdateSkippedBuildPref);
}

// Same sources as in the compact layout, but here the pets are part of the module list itself and
// the update moves from first to last. The wait is for the exact order, so a half-loaded list does
// not pass.
TEST_F(HomeGuiTest, ExpandedHomeListsTheModuleCardsWithTheUpdateOfferLast) {
  layout(AppLayoutPreference::desktop);
  seedServerModules(*server_);
  signIn("demo1@example.com");
  seedTicket(container_);
  auto& home = showHome();
  HomeModuleCards* modules = nullptr;
  using C = HomeModuleCard;
  const std::vector<C> expected{C::upcomingTicket, C::webApps, C::kittenTracking, C::appUpdate};
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards() == expected;
  })) << (modules ? modules->cards().size() : 0);
  EXPECT_TRUE(showsLabel(home.homeList(), "KITTENS"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Maps"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("expanded_module_cards_light");
}

// Follows one allowance from the click through its countdown to an early end, where switching
// protection off cuts it short instead of letting it run out.
TEST_F(HomeGuiTest, TheFooterGrantsOneScreenshotWithACountdownAndLosesTheButtonWhenProtectionIsOff) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  AllowOneScreenshotFooterButton* one = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    one = find<AllowOneScreenshotFooterButton>(home.homeList());
    return one && one->button();
  }));
  EXPECT_EQ(one->button()->label(), "Allow one screenshot");
  EXPECT_EQ(mappedNamed(home.homeList(), "ScreenSecurityOffBadge"), nullptr);
  one->button()->button().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return one->button() && one->badgeSeconds().has_value(); }));
  EXPECT_EQ(one->button()->label(), "Capture protection off for 43 seconds");
  EXPECT_FALSE(one->button()->button().enabled()) << "no second grant while it runs";
  ASSERT_NE(AppToast::current(), nullptr);
  // Nothing here blocks a capture: the toast says so instead of promising protection back.
  EXPECT_EQ(AppToast::current()->text(), "Screenshots work on this device either way; the choice pauses for 43 seconds");
  // The label keeps the full 43 while the badge counts. Up to three seconds may pass between the
  // grant and this reading, hence the range from 40 to 43.
  EXPECT_LE(*one->badgeSeconds(), 43);
  EXPECT_GE(*one->badgeSeconds(), 40);
  // The badge counts down once a second.
  const int first = *one->badgeSeconds();
  // Waits in real time for a lower number. The check for a value comes first, so an allowance that
  // ended is not taken for a countdown.
  ASSERT_TRUE(pumpUntilDone([&] { return one->badgeSeconds() && *one->badgeSeconds() < first; }));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "ScreenSecurityOffBadge") != nullptr; }))
      << "protection is not in force during the allowance";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("footer_one_screenshot_running");

  // Switching protection off ends the allowance and takes the button away: three buttons remain.
  platform::blockOn(platform::state::notifierOf(container_, screenSecurityProvider).setEnabled(false));
  // Read without a wait: the allowance must already be over when setEnabled(false) completes. Only
  // the footer's rebuild is given time.
  EXPECT_FALSE(container_.read(screenSecurityOneShotProvider));
  auto* footer = find<MobileHomeFooterActions>(home.homeList());
  ASSERT_NE(footer, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return footer->get_children().size() == 3; }));
  EXPECT_EQ(find<AllowOneScreenshotFooterButton>(home.homeList()), nullptr);
}
