/*
 * Feeds hand-built messages, conversations and switches into the rules behind the chat screen and
 * compares the returned models, texts and flags with expected values. Most rules are plain
 * functions of their arguments, so a test changes one input at a time and asks again; the
 * statements of such a test depend on the changes made above them. The selection and the effects
 * tracker do keep state between calls, and there the order of the calls is itself under test.
 * Message lists run newest first, so index 0 is the latest message and a higher index is older.
 * Table cases stream their name or text into the failure message, since one loop checks them all.
 */
#include <gtest/gtest.h>

#include "application/core/chat/screen/chat_forward.h"
#include "application/core/chat/screen/chat_header.h"
#include "application/core/chat/screen/chat_message_effects.h"
#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/core/chat/screen/chat_pins.h"
#include "application/core/chat/screen/chat_read_aloud.h"
#include "application/core/chat/screen/chat_selection.h"
#include "chat_screen_test_messages.h"

using namespace vantrel;
using testsupport::listOf;
using testsupport::msg;

namespace {

// Takes the message by value, so the caller's object stays without the receipt. The receipt reuses
// the creation time, which is enough here because the delete scope tests only need a recipient
// other than the sender to be present.
Message delivered(Message m) {
  m.deliveredTo.push_back({"peer", m.createdAt});
  return m;
}

}  // namespace

TEST(ChatSelectionRules, ToggleAndCandidates) {
  auto gone = msg("gone", "me", 1);
  gone.deleted = true;
  const auto list = listOf({msg("p", "peer", 4), delivered(msg("own2", "me", 3)), msg("own1", "me", 2), gone});
  ChatSelection s;
  // The toggles run in the order own2, p, own1, yet both candidate lists below come back in list
  // order. Selection order must therefore not leak into what gets deleted or forwarded.
  EXPECT_TRUE(s.toggle(list[1]));
  EXPECT_TRUE(s.toggle(list[0]));
  EXPECT_TRUE(s.toggle(list[2]));
  EXPECT_FALSE(s.toggle(gone));  // a deleted message cannot be toggled
  // The count is still 3 after the refused toggle, so a deleted message leaves the selection
  // untouched as well as returning false.
  EXPECT_EQ(selectionTitle(s.size(), false), "3 selected");
  EXPECT_EQ(selectionTitle(s.size(), true), "3 kijelölve");

  std::vector<std::string> ids;
  for (const auto& m : selectionDeleteCandidates(list, s, "me")) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"own2", "own1"}));  // newest first, own only
  ids.clear();
  for (const auto& m : selectionForwardCandidates(list, s)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"p", "own2", "own1"}));
  // With an empty user id no message counts as one's own, so nothing is offered for deletion even
  // though the selection is full.
  EXPECT_TRUE(selectionDeleteCandidates(list, s, "").empty());

  ChatSelection othersOnly;
  othersOnly.toggle(list[0]);
  EXPECT_TRUE(selectionDeleteCandidates(list, othersOnly, "me").empty());
  // The return value says whether the selection changed, not whether the message is now selected:
  // removing own2 also gives true, and the size drops from 3 to 2.
  EXPECT_TRUE(s.toggle(list[1]));  // toggling again removes
  EXPECT_EQ(s.size(), 2u);
  // Clearing follows the same convention: true while there was something to drop, false on the
  // second call when the selection is already empty.
  EXPECT_TRUE(s.clear());
  EXPECT_FALSE(s.clear());
}

TEST(ChatSelectionRules, DeleteDialogTexts) {
  auto pending = msg("temp_1", "me", 5);
  pending.pending = true;
  // One message is still pending and two have reached the peer, so neither "for everyone" nor "for
  // me only" describes the whole set, and the scope becomes mixed.
  const std::vector<Message> three{pending, delivered(msg("a", "me", 4)), delivered(msg("b", "me", 3))};
  const auto scope = selectionDeleteScope(three, "me");
  ASSERT_EQ(scope, SelectionDeleteScope::mixed);
  EXPECT_EQ(selectionDeleteMessage(scope, 3, false),
            "Delete 3 messages? Some were already delivered and will be deleted for everyone; others only on your side.");
  EXPECT_EQ(selectionDeleteMessage(SelectionDeleteScope::forEveryone, 2, true),
            "Törlöd a(z) 2 üzenetet? Már megkapták, ezért mindenkinél törlődnek.");
  EXPECT_EQ(selectionDeleteMessage(SelectionDeleteScope::forMeOnly, 1, false),
            "Delete 1 messages? They haven't been delivered yet, so they will be removed only on your side.");
  EXPECT_EQ(deleteDialogTexts(false).title, "Delete message?");
  EXPECT_EQ(deleteDialogTexts(true).confirm, "Törlés");

  Conversation direct;
  direct.type = "direct";
  direct.members = {"me", "peer"};
  Conversation group;
  group.type = "group";
  group.members = {"me", "a", "b"};
  // The cases show which condition wins. Being signed out hides both sides, and "for me only"
  // removes the leading part even with a partner name at hand. Otherwise a direct chat shows the
  // partner when the name is known, and falls back to the member count as tooltip when it is not.
  // Without a conversation there is nothing to count, so the fallback tooltip is empty.
  struct Case {
    const char* name;
    bool forMeOnly, signedIn;
    std::optional<Conversation> c;
    std::optional<std::string> partnerName;
    DeleteAudienceLeading leading;
    const char* tooltip;
    bool trailing;
  } cases[] = {
      {"signed out", false, false, direct, "Peer", DeleteAudienceLeading::none, "", false},
      {"for me only", true, true, direct, "Peer", DeleteAudienceLeading::none, "", true},
      {"no conversation", false, true, std::nullopt, "Peer", DeleteAudienceLeading::fallback, "", true},
      {"group without a name", false, true, group, std::nullopt, DeleteAudienceLeading::group, "Group", true},
      {"partner", false, true, direct, "Peer", DeleteAudienceLeading::partner, "Peer", true},
      {"partner not loaded", false, true, direct, std::nullopt, DeleteAudienceLeading::fallback, "2 members", true},
  };
  for (const auto& c : cases) {
    const auto a = deleteAudienceHeader(c.forMeOnly, c.signedIn, c.c, "me", c.partnerName, false);
    EXPECT_EQ(a.leading, c.leading) << c.name;
    EXPECT_EQ(a.leadingTooltip, c.tooltip) << c.name;
    EXPECT_EQ(a.trailingMe, c.trailing) << c.name;
  }
}

TEST(ChatForwardRules, PayloadAndBlocks) {
  // The image carries a caption, a reply reference and a bubble effect, so the payload can be
  // checked for what is left behind as well as for what is kept. Text is dropped for this media
  // message but copied for the code message further down.
  auto image = msg("i", "peer", 1, "caption");
  image.type = "image";
  image.media = MediaInfo{};
  image.media->url = "/f/1";
  image.replyTo = ReplyRef{};
  image.bubbleEffect = "shake";
  const auto p = forwardPayload(image);
  EXPECT_EQ(p["type"], "image");
  EXPECT_FALSE(p.contains("text"));  // a media caption is not copied
  EXPECT_EQ(p["media"]["url"], "/f/1");
  EXPECT_FALSE(p.contains("replyTo"));
  EXPECT_FALSE(p.contains("bubbleEffect"));
  EXPECT_EQ(p["forwarded"], true);
  auto code = msg("c", "peer", 1, "int x;");
  code.type = "code";
  EXPECT_EQ(forwardPayload(code)["text"], "int x;");

  auto album = msg("a", "peer", 1);
  album.type = "galleryAlbum";
  album.galleryAlbum = GalleryAlbumRef{};
  // Sealed must be an independent copy: the last table case still expects the plain image to pass,
  // which would fail if both shared one media object.
  auto sealed = image;
  sealed.media->encryptedFile = true;
  sealed.media->fileKey = "a2V5";
  auto system = msg("s", "peer", 1);
  system.type = "system";
  // The target chat matters only for the file key. The same sealed image is blocked with targetE2e
  // false and passes with it true, while the album is refused even for an encrypted target because
  // its type cannot be sent at all.
  struct Case {
    const char* name;
    Message m;
    bool targetE2e;
    ForwardBlock block;
  } cases[] = {
      {"text", msg("t", "peer"), false, ForwardBlock::none},
      {"gallery album", album, true, ForwardBlock::cannotSend},
      {"system", system, false, ForwardBlock::cannotSend},
      {"file key into a plain chat", sealed, false, ForwardBlock::encryptedFileKey},
      {"file key into an encrypted chat", sealed, true, ForwardBlock::none},
      {"plain image into a plain chat", image, false, ForwardBlock::none},
  };
  for (const auto& c : cases) EXPECT_EQ(forwardBlockFor(c.m, c.targetE2e), c.block) << c.name;

  EXPECT_EQ(forwardScreenTitle(1), "Forward to...");
  EXPECT_EQ(forwardScreenTitle(3), "Forward 3 messages");
  // Forwarding goes oldest first so the target chat keeps the original sequence: times 3, 1, 2
  // become o, m, n.
  const auto ordered = forwardOrder({msg("n", "p", 3), msg("o", "p", 1), msg("m", "p", 2)});
  EXPECT_EQ(ordered.front().id, "o");
  EXPECT_EQ(ordered.back().id, "n");
}

TEST(ChatForwardRules, ReportNeverClaimsWhatWasNotSent) {
  // The report initialisers read as number sent, number blocked, whether a file key was the
  // reason, and whether sending failed. A failure outranks partial success: one message sent plus
  // a failure still gives an error toast, whereas two sent and one blocked gives an info toast
  // naming the remainder.
  struct Case {
    const char* name;
    ForwardReport r;
    ForwardToastKind kind;
    const char* text;
  } cases[] = {
      {"all sent", {3, 0, false, false}, ForwardToastKind::success, "Forwarded to Anna"},
      {"album only", {0, 1, false, false}, ForwardToastKind::error, "Not forwarded: these messages can't be sent"},
      {"file key only", {0, 1, true, false}, ForwardToastKind::error,
       "Encrypted files can't be forwarded to a chat without end-to-end encryption"},
      {"some", {2, 1, false, false}, ForwardToastKind::info, "Forwarded to Anna; 1 could not be sent"},
      {"failed", {1, 0, false, true}, ForwardToastKind::error, "Forward failed"},
  };
  for (const auto& c : cases) {
    const auto t = forwardToast(c.r, "Anna", false);
    EXPECT_EQ(t.kind, c.kind) << c.name;
    EXPECT_EQ(t.text, c.text) << c.name;
  }
}

TEST(ChatEffectRules, Words) {
  // Matching ignores case and surrounding spaces but not spelling: " YAAAY " with three inner
  // letters counts, "yaaaay" with four does not, and "hearts" is not taken as "heart". The two
  // flags are independent, so a text holding both emoji starts both effects.
  struct Case {
    const char* text;
    bool party, heart;
  } cases[] = {{"yay", true, false},  {" YAAAY ", true, false}, {"yaaaay", false, false}, {"Zsir", true, false},
               {"heart", false, true}, {"HEARTH", false, true}, {"hearts", false, false}, {"\U0001F973 \u2764\uFE0F", true, true},
               {":red-heart:", false, true}};
  ChatEffectsTracker tracker;
  int n = 0;
  for (const auto& c : cases) {
    // Each case needs its own id, because the tracker remembers the messages it has handled and
    // would answer later cases with no effect if they shared one.
    const auto play = tracker.forMessage(msg("m" + std::to_string(n++), "peer", 1, c.text));
    EXPECT_EQ(play.confetti, c.party) << c.text;
    EXPECT_EQ(play.hearts, c.heart) << c.text;
  }
  // Once per message id.
  EXPECT_FALSE(tracker.forMessage(msg("m0", "peer", 1, "yay")).confetti);
  // The heart is accepted with and without the U+FE0F variation selector, since both forms occur
  // for the same visible emoji. A heart of another colour is a different code point and does not
  // count.
  EXPECT_TRUE(isHeartReaction("\u2764"));
  EXPECT_TRUE(isHeartReaction("\u2764\uFE0F"));
  EXPECT_FALSE(isHeartReaction("\U0001F49C"));
}

TEST(ChatEffectRules, Reactions) {
  // One tracker serves the whole test, so every expectation depends on the calls before it. An
  // effect plays when the second list holds a reaction that the first list lacks for the same
  // message.
  ChatEffectsTracker tracker;
  auto plain = msg("m1", "peer", 1);
  auto party = plain;
  party.reactions.push_back({"peer", "\U0001F973"});
  auto heart = plain;
  heart.reactions.push_back({"me", "\u2764"});
  const auto before = listOf({plain});
  EXPECT_TRUE(tracker.forReactions(before, listOf({party})).confetti);
  EXPECT_FALSE(tracker.forReactions(listOf({party}), before).confetti);  // removed
  EXPECT_FALSE(tracker.forReactions(before, listOf({party})).confetti);  // added again: no second play
  // The confetti already played for m1 does not block the hearts: what is remembered is finer than
  // the message id alone.
  EXPECT_TRUE(tracker.forReactions(before, listOf({heart})).hearts);
  // A message new to the list is not examined.
  auto fresh = msg("m2", "peer", 2);
  fresh.reactions.push_back({"peer", "\U0001F973"});
  EXPECT_FALSE(tracker.forReactions(before, listOf({fresh, plain})).confetti);

  // A long chat where one message deep in the history gets a reaction (the other chunks are
  // shared with the list before): it is found; a list identical to the one before plays nothing.
  std::vector<Message> many;
  // Times fall from 300 to 1 as the index rises, which keeps the list newest first; index 200 is
  // h200, far from the head.
  for (int i = 0; i < 300; ++i) many.push_back(msg("h" + std::to_string(i), "peer", 300 - i));
  const auto history = MessageList::fromMessages(many);
  auto reacted = history[200];
  reacted.reactions.push_back({"peer", "\u2764"});
  // The copy is changed through replace, and history must keep its old entry, otherwise the
  // comparison below would find no difference and no hearts.
  MessageList after = history;
  after.replace(200, std::make_shared<const Message>(reacted));
  EXPECT_FALSE(tracker.forReactions(history, history).hearts);
  EXPECT_TRUE(tracker.forReactions(history, after).hearts);
  // The same message moved to the head (a chunk rebuilt on both sides) is still the same message.
  MessageList moved = after;
  // Erasing index 200 and inserting at 0 keeps the length at 300 but shifts the first 200 messages
  // by one place, so pairing messages by index would compare the wrong ones. The heart is already
  // present in the list before, leaving the new party emoji as the only addition.
  moved.erase(200);
  auto twice = reacted;
  twice.reactions.push_back({"me", "\U0001F973"});
  moved.insert(0, std::make_shared<const Message>(twice));
  EXPECT_TRUE(tracker.forReactions(after, moved).confetti);
}

TEST(ChatHeaderRules, TitlesSubtitlesAndActions) {
  Conversation group;
  group.type = "group";
  group.members = {"me", "a", "bot"};
  AppUser bot;
  bot.id = "bot";
  bot.isBot = true;
  AppUser peer;
  peer.id = "peer";
  peer.displayName = "Anna";
  // Returns pointers to the local users and nullptr for an unknown id. The inputs hold the
  // conversation by pointer too, so these locals must outlive each chatHeaderFor call.
  auto users = [&](const std::string& id) -> const AppUser* {
    if (id == "bot") return &bot;
    if (id == "peer") return &peer;
    return nullptr;
  };
  ChatHeaderInputs in;
  in.conversation = &group;
  in.me = "me";
  in.userById = users;
  // The group has no name, so the title falls back to a generic word. The subtitle counts all
  // three members, including oneself and the bot.
  auto h = chatHeaderFor(in);
  EXPECT_EQ(h.title, "Group");
  EXPECT_EQ(h.subtitle, std::optional<std::string>("3 members"));
  EXPECT_TRUE(h.botMember);
  EXPECT_EQ(h.back, ChatHeaderBack::leaveChat);
  EXPECT_EQ(h.actions, (std::vector<ChatHeaderAction>{ChatHeaderAction::search, ChatHeaderAction::sharedMedia}));
  in.hungarian = true;
  // Typing takes the place of the member count in the subtitle.
  in.anyoneTyping = true;
  h = chatHeaderFor(in);
  EXPECT_EQ(h.title, "Csoport");
  EXPECT_EQ(h.subtitle, std::optional<std::string>("épp ír…"));

  Conversation self;
  self.type = "direct";
  self.members = {"me"};
  ChatHeaderInputs d;
  d.conversation = &self;
  d.me = "me";
  d.userById = users;
  // With no other member, the partner is oneself. The lookup knows no user "me", so the title
  // falls back to "...".
  EXPECT_EQ(chatHeaderFor(d).partnerId, std::optional<std::string>("me"));  // a chat with oneself
  EXPECT_EQ(chatHeaderFor(d).title, "...");

  Conversation direct;
  direct.type = "direct";
  direct.members = {"me", "peer"};
  d.conversation = &direct;
  d.partnerNickname = "";
  EXPECT_EQ(chatHeaderFor(d).title, "Anna");  // an empty nickname loses to the display name
  EXPECT_FALSE(chatHeaderFor(d).subtitle);    // presence may not be shown
  d.partnerNickname = "Annus";
  EXPECT_EQ(chatHeaderFor(d).title, "Annus");

  // An embedded chat has nothing to leave, so the back button goes away and the title gets its own
  // spacing; supplying a close handler brings the button back with a different action.
  d.embedded = true;
  EXPECT_EQ(chatHeaderFor(d).back, ChatHeaderBack::none);
  EXPECT_EQ(chatHeaderFor(d).titleSpacing, 16);
  d.hasOnClose = true;
  EXPECT_EQ(chatHeaderFor(d).back, ChatHeaderBack::closePanel);

  d.petTrackingAvailable = true;
  d.carMode = true;
  d.carIconShown = true;
  d.readAloudSpeakingOrQueued = true;
  // Comparing whole vectors pins the order of the buttons as well as which ones appear.
  EXPECT_EQ(chatHeaderFor(d).actions,
            (std::vector<ChatHeaderAction>{ChatHeaderAction::stopReading, ChatHeaderAction::readAloudAuto,
                                           ChatHeaderAction::carReading, ChatHeaderAction::search,
                                           ChatHeaderAction::kittenZones}));
  EXPECT_EQ(chatHeaderTooltip(ChatHeaderAction::search, false), "Search in chat");
}

TEST(ChatOverlayRules, BannerStack) {
  const std::vector<ChatPetStatus> pets{{"a", true}, {"b", false}, {"c", true}};
  // Only the two pets flagged true are shown. They reserve 56, so the pinned banner starts at 80 +
  // 56 + 4 = 140, and the live location banner sits 64 lower at 204.
  auto s = chatBannerStackFor(80, true, false, pets, true, true);
  EXPECT_TRUE(s.dangerPanelVisible);
  EXPECT_EQ(s.petsShown, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(s.reservedPanelHeight, 56);
  EXPECT_EQ(s.pinnedBannerTop, std::optional<double>(140));
  EXPECT_EQ(s.liveLocationBannerTop, std::optional<double>(204));
  // Switching the third argument on adds the unflagged pet, placed after the flagged ones rather
  // than in input order: a, c, b.
  s = chatBannerStackFor(80, true, true, pets, false, false);
  EXPECT_EQ(s.petsShown, (std::vector<std::string>{"a", "c", "b"}));
  // One unflagged pet opens no panel and reserves no height, so the pinned banner moves up to 80 +
  // 4 = 84.
  s = chatBannerStackFor(80, true, false, {{"a", false}}, true, false);
  EXPECT_FALSE(s.dangerPanelVisible);
  EXPECT_EQ(s.pinnedBannerTop, std::optional<double>(84));
  const std::vector<ChatPetStatus> five{{"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", true}};
  EXPECT_EQ(chatBannerStackFor(0, true, false, five, true, false).reservedPanelHeight, 112);
  // The second argument set to false hides the panel even with five flagged pets and the third
  // argument on, leaving only the gap of 4.
  s = chatBannerStackFor(0, false, true, five, true, false);
  EXPECT_FALSE(s.dangerPanelVisible);
  EXPECT_EQ(s.pinnedBannerTop, std::optional<double>(4));
}

TEST(ChatOverlayRules, DeployCardAndReplyPopup) {
  EXPECT_EQ(deployWarningTexts(DeployWarningPhase::pending, false).title, "Scheduled Server deploy on the way..");
  EXPECT_FALSE(deployWarningTexts(DeployWarningPhase::success, true).subtitle);
  // The first argument runs from 0 for the open card to 1 for the compact one. Parts drop out
  // along the way instead of at the end: the subtitle is gone by 0.15 and the title is down to one
  // line by 0.21.
  const auto open = deployCardLook(0, true, 400);
  EXPECT_EQ(open.maxWidth, 360);
  EXPECT_EQ(open.titleMaxLines, 2);
  EXPECT_TRUE(open.showSubtitle);
  const auto compact = deployCardLook(1, false, 400);
  EXPECT_EQ(compact.maxWidth, 118);
  EXPECT_EQ(compact.orbDiameter, 28);
  EXPECT_EQ(compact.textOpacity, 0);
  EXPECT_EQ(deployCardLook(0.21, true, 400).titleMaxLines, 1);
  EXPECT_FALSE(deployCardLook(0.15, true, 400).showSubtitle);

  EXPECT_EQ(replyPopupTypeLabel("audio", false), "message");
  EXPECT_EQ(replyPopupTypeLabel("document", true), "Fájl");
  const auto b = replyPopupThumbBounds(1000, 1000, std::nullopt, 300.0);
  EXPECT_EQ(b.maxThumbWidth, 220);
  EXPECT_EQ(replyPopupThumbBounds(300, 1000, 640.0, 480.0).maxThumbWidth, 192);
  EXPECT_EQ(replyPopupTextMaxHeight(200, 100.0), 72);
}

TEST(PinnedBannerRules, Model) {
  Conversation c;
  // An empty message id means nothing is pinned, even when a preview is present.
  c.pin.edit().messageId = "";
  c.pin.edit().preview = "x";
  EXPECT_FALSE(pinnedBannerFor(c, std::nullopt, false));
  c.pin.edit().messageId = "m1";
  // A blank preview counts as missing and gets the generic text, and a pin without a type is
  // treated as text.
  c.pin.edit().preview = "   ";
  c.pin.edit().thumbUrl = "/t.jpg";
  auto b = pinnedBannerFor(c, std::nullopt, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->previewText, "Pinned message");
  EXPECT_EQ(b->messageType, "text");
  EXPECT_FALSE(b->thumbUrl);  // a text message shows no thumbnail
  // The preview is trimmed before use, so " Photo " becomes "Photo". The sender's name goes only
  // into previewLine; previewText stays without it.
  c.pin.edit().preview = " Photo ";
  c.pin.edit().messageType = "image";
  b = pinnedBannerFor(c, std::string("Anna"), true);
  EXPECT_EQ(b->previewLine, "Anna · Photo");
  EXPECT_EQ(b->previewText, "Photo");
  EXPECT_EQ(b->thumbUrl, std::optional<std::string>("/t.jpg"));
  c.pin.edit().thumbUrl = "";
  EXPECT_FALSE(pinnedBannerFor(c, std::nullopt, false)->thumbUrl);
  EXPECT_EQ(pinnedMessageTexts(true).dismiss, "Elvetés");
}

TEST(ChatReadAloudRules, TapAndAutomaticReading) {
  ReadAloudSwitches on;
  on.enabled = true;
  on.autoEnabled = true;
  ReadAloudSwitches car;
  car.carMode = true;  // the general switches do not count in car mode
  car.enabled = true;
  car.autoEnabled = true;
  EXPECT_TRUE(readAloudAutoActive(on));
  EXPECT_FALSE(readAloudAutoActive(car));
  car.carTtsEnabled = true;
  EXPECT_TRUE(readAloudAutoActive(car));

  auto image = msg("img", "peer", 2, "");
  image.type = "image";
  const auto shown = listOf({msg("n2", "peer", 4, "newest"), msg("n1", "me", 3, "newer"), image,
                             msg("t", "peer", 1, "tapped")});
  std::vector<std::string> ids;
  // Tapping t at index 3 walks towards index 0. The image stays in the result although tapping it
  // directly returns nothing, so the skip test on a tap applies to the tapped message alone.
  for (const auto& m : readAloudTapMessages(shown[3], shown, on)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"t", "img", "n1", "n2"}));  // the tapped one, then newer, oldest first
  EXPECT_EQ(readAloudTapMessages(shown[0], shown, on).size(), 1u);
  EXPECT_TRUE(readAloudTapMessages(image, shown, on).empty());  // a skipped tap reads nothing
  EXPECT_TRUE(readAloudTapMessages(shown[3], shown, ReadAloudSwitches{}).empty());

  // A message is skipped when nothing speakable is left: emoji only, blanks, or an image without
  // text.
  struct Case {
    const char* name;
    Message m;
    bool skip;
  } cases[] = {{"text", msg("a", "peer", 1, "Szia!"), false},
               {"emoji only", msg("b", "peer", 1, "\U0001F600\U0001F389"), true},
               {"blank", msg("c", "peer", 1, "   "), true},
               {"image", image, true}};
  for (const auto& c : cases) EXPECT_EQ(messageSpeechShouldSkip(c.m), c.skip) << c.name;

  // Changed only now, because the tap checks above expect one's own message n1 to be read as well.
  on.othersOnly = true;
  EXPECT_FALSE(readAloudAutoAccepts(msg("o", "me", 1, "mine"), on, "me"));
  EXPECT_TRUE(readAloudAutoAccepts(msg("p", "peer", 1, "theirs"), on, "me"));
  // The indices count down from the tapped one to 0, which is oldest to newest in these lists; -1,
  // a message not found, gives an empty queue.
  EXPECT_EQ(readAloudQueueIndices(2), (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(readAloudQueueIndices(-1).empty());
}
