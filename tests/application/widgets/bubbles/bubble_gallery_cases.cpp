/*
 * Builds the named bubble inputs of a gallery, one for each look a message row can take. A case
 * starts as a plain encrypted message, gets the fields that set it apart, and is wrapped into a
 * row input that may get row-level settings on top. Wrapping makes the message const, so message
 * fields have to be set before that step and row fields after it. The cases come back in the order
 * they were added. Picture and file paths come from the caller and are only stored here, not
 * opened.
 */
#include "tests/application/widgets/bubbles/bubble_gallery_cases.h"

#include "application/core/chat/link_preview/link_preview_settings.h"

namespace bubblegallery {
namespace {

using vantrel::BubbleRowInput;
using vantrel::Message;

// Noon UTC of a fixed day: the meta row shows "Mar 14" in any time zone.
const vantrel::Timestamp kAt = vantrel::Timestamp(std::chrono::seconds(1584187200));

// The message counts as encrypted and has a ciphertext unless a case undoes both, so cases about
// other things do not show an unencrypted state by accident.
Message base(std::string id, std::string type, std::optional<std::string> text, bool mine) {
  Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.senderId = mine ? "me" : "ana";
  m.type = std::move(type);
  m.text = std::move(text);
  m.createdAt = kAt;
  m.encrypted = true;
  m.ciphertext = "x";
  return m;
}

// Takes the message by value and freezes it in a shared const object; later changes to the
// caller's variable do not reach the row. Ownership is set from the argument alone, not worked out
// from the sender, so base() and row() each need to be told.
BubbleRowInput row(Message m, bool mine) {
  BubbleRowInput in;
  in.message = std::make_shared<const Message>(std::move(m));
  in.isMine = mine;
  in.viewerId = "me";
  in.conversationId = "c1";
  return in;
}

// The size is the one the message declares and is not read from the file, so a case can choose any
// aspect ratio for the same picture.
vantrel::MediaInfo picture(const std::string& path, int w, int h) {
  vantrel::MediaInfo mi;
  mi.url = path;
  mi.width = w;
  mi.height = h;
  mi.mimeType = "image/png";
  return mi;
}

}  // namespace

std::vector<Case> galleryCases(const std::string& imageA, const std::string& imageB) {
  std::vector<Case> out;
  // Moves both parts into the list. A case passed as a named variable is copied first and stays
  // usable.
  auto add = [&](std::string name, BubbleRowInput in) { out.push_back({std::move(name), std::move(in)}); };

  auto own = base("t1", "text", "Morning! Are we still on for *lunch* today?", true);
  // Delivered but with no reader, which separates this case from the next one, where the reader is
  // set.
  own.deliveredTo = {{"ana", kAt}};
  add("own delivered", row(own, true));
  auto read = base("t2", "text", "See https://example.org/menu for the menu 🍜", true);
  read.readBy = {{"ana", kAt}};
  add("own read with link", row(read, true));
  auto pending = base("t3", "text", "On my way", true);
  pending.pending = true;
  add("own pending", row(pending, true));
  auto failed = base("t4", "text", "This one did not go out", true);
  failed.failed = true;
  add("own failed", row(failed, true));
  auto plain = base("t5", "text", "Sent without encryption", true);
  // Both the flag and the ciphertext have to go. That the conversation itself is encrypted is a
  // fact of the row, set below, and only the two together make this case.
  plain.encrypted = false;
  plain.ciphertext.reset();
  auto plainRow = row(plain, true);
  plainRow.isE2eConversation = true;
  add("own plaintext in e2e", plainRow);
  auto incoming = base("t6", "text", "Yes, 12:30 at the usual place.", false);
  auto group = row(incoming, false);
  // The message knows its sender only by id; the name to show and the wish to show it belong to
  // the row.
  group.showSenderName = true;
  group.senderName = "Ana";
  add("incoming with sender", group);
  auto edited = base("t7", "text", "Make it 12:45 instead", false);
  // Equal to the creation time, so a mark that compared the two times would not see an edit here.
  edited.editedAt = kAt;
  edited.forwarded = true;
  add("incoming edited forwarded", row(edited, false));
  auto reply = base("t8", "text", "Perfect", true);
  // The reference carries its own preview and type, so the quote can be drawn without finding the
  // quoted message. The sender's display name is again given on the row.
  reply.replyTo = vantrel::ReplyRef{.messageId = "t6", .senderId = "ana", .preview = "Yes, 12:30 at the usual place.", .type = "text"};
  auto replyRow = row(reply, true);
  replyRow.replySenderName = "Ana";
  add("own reply", replyRow);
  auto reacted = base("t9", "text", "Who is bringing dessert?", false);
  // Three entries but two distinct emoji: the heart from two people, the viewer among them, and
  // the laugh from one.
  reacted.reactions = {{"me", "❤️"}, {"bo", "❤️"}, {"bo", "🤣"}};
  add("incoming with reactions", row(reacted, false));
  auto translated = base("t10", "text", "Szia, hogy vagy?", false);
  translated.translations = {{"en", "Hi, how are you?"}};
  add("incoming translated", row(translated, false));
  std::string longText;
  // Sixteen lines are more than the twelve a collapsed bubble shows, so this one has something to
  // hide.
  for (int i = 1; i <= 16; ++i) longText += "Line " + std::to_string(i) + " of a long message\n";
  add("long text collapsed", row(base("t11", "text", longText, false), false));
  auto effect = base("t12", "text", "Surprise!", true);
  effect.bubbleEffect = "slap";
  add("own with effect", row(effect, true));
  auto web = base("t13", "text", "Found it [web_search: lunch places] nearby", false);
  add("incoming web search", row(web, false));
  // No text at all, while base() still marks it as encrypted with a ciphertext: the state of a
  // message that could not be decrypted.
  auto undecrypted = base("t14", "text", std::nullopt, false);
  add("undecryptable", row(undecrypted, false));

  add("code", row(base("c1", "code", "# build\ncd build && ninja -j3 | tee log.txt", true), true));
  add("system", row(base("s1", "system", "Ana joined the group", false), false));
  auto deleted = base("d1", "text", "gone", true);
  // The text is left in place, so a bubble that overlooked the flag would show it.
  deleted.deleted = true;
  add("deleted", row(deleted, true));
  add("emoji only", row(base("e1", "text", "🎉😀", false), false));
  auto animated = base("e2", "emoji", std::nullopt, true);
  // The emoji is named by pack and id in its own field, and the message has no text; the case
  // before it has its emoji as ordinary text.
  animated.emoji = vantrel::AnimatedEmojiRef{.packId = "yellow_heads", .id = "smile"};
  add("animated emoji", row(animated, true));

  auto image = base("i1", "image", std::nullopt, true);
  image.media = picture(imageA, 1600, 900);
  image.readBy = {{"ana", kAt}};
  add("image frameless", row(image, true));
  auto captioned = base("i2", "image", "The view from here", false);
  captioned.media = picture(imageB, 900, 1200);
  // The media field is optional, so it has to be filled by picture() before its members are set.
  captioned.media->quality = "hq";
  captioned.media->hqUrl = "/api/media/files/hq";
  add("image captioned hq", row(captioned, false));
  auto video = base("v1", "video", "Captioned video", false);
  video.media = picture(imageA, 1920, 1080);
  video.media->thumbUrl = imageA;
  // 12000 ms is 0:12. The thumbnail is set apart from the video's own url because that is the
  // picture a still card can show.
  video.media->durationMs = 12000;
  add("video captioned", row(video, false));
  auto sending = base("i3", "image", std::nullopt, true);
  sending.media = picture(imageB, 1200, 900);
  sending.pending = true;
  add("own image sending", row(sending, true));
  // The row's main message has the same id and picture as the last member built below.
  auto mosaicLead = base("m3", "image", std::nullopt, true);
  mosaicLead.media = picture(imageA, 1000, 1000);
  auto mosaicRow = row(mosaicLead, true);
  for (int k = 0; k < 3; ++k) {
    // Runs k = 0, 1, 2 and gives m1, m2 and m3 with pictures A, B and A, so neighbouring tiles can
    // be told apart.
    auto member = base("m" + std::to_string(k + 1), "image", std::nullopt, true);
    member.media = picture(k % 2 ? imageB : imageA, 1000, 1000);
    mosaicRow.mosaicMessages.push_back(std::make_shared<const Message>(member));
  }
  add("mosaic of three", mosaicRow);
  auto sticker = base("k1", "sticker", std::nullopt, false);
  sticker.sticker = vantrel::StickerRef{.packId = "cats", .file = "nap.png", .url = imageB};
  // The size is a property of the message, so the two sticker cases can differ in it while they
  // use the same picture.
  sticker.stickerSize = 120;
  add("sticker", row(sticker, false));
  auto stickerReply = base("k2", "sticker", std::nullopt, true);
  stickerReply.sticker = vantrel::StickerRef{.packId = "cats", .file = "nap.png", .url = imageB};
  stickerReply.stickerSize = 90;
  stickerReply.replyTo = vantrel::ReplyRef{.messageId = "t6", .senderId = "ana", .preview = "Lunch?", .type = "text"};
  add("sticker reply", row(stickerReply, true));
  auto location = base("l1", "location", std::nullopt, false);
  location.location = vantrel::LocationInfo{.lat = 47.5, .lng = 19.05, .label = "Central Market Hall"};
  add("location", row(location, false));
  auto live = base("l2", "location", std::nullopt, true);
  live.location = vantrel::LocationInfo{.lat = 47.5, .lng = 19.05, .label = "Live location"};
  // Live sharing is the same location type with a flag and a session id added; the coordinates
  // match the case before it.
  live.location->isLive = true;
  live.location->sessionId = "live-1";
  add("own live location", row(live, true));
  auto contact = base("p1", "contact", std::nullopt, false);
  // Two numbers and no mail address, so both a repeated and an empty list are covered.
  contact.contact = vantrel::ContactInfo{.name = "Bo Lind", .phones = {"+36 1 234 5678", "+36 30 123 4567"}, .emails = {}};
  add("contact", row(contact, false));
  // A contact message whose card is absent and which has just its text to show.
  add("contact without card", row(base("p2", "contact", "Bo Lind", false), false));
  auto file = base("f1", "file", std::nullopt, true);
  file.media = vantrel::MediaInfo{.url = "/api/media/files/f", .mimeType = "application/zip", .size = 482000, .name = "photos.zip"};
  add("file", row(file, true));
  auto audio = base("a1", "audio", std::nullopt, false);
  // 42000 ms is 0:42. Name and size are left unset.
  audio.media = vantrel::MediaInfo{.url = "/api/media/files/a", .mimeType = "audio/ogg", .durationMs = 42000};
  add("voice", row(audio, false));
  auto car = base("r1", "text", "Car mode spans the row", false);
  auto carRow = row(car, false);
  // A row setting, not a message field: the same message could be shown either way.
  carRow.carMode = true;
  add("car mode", carRow);
  auto highlighted = base("h1", "text", "The jump target", false);
  auto hl = row(highlighted, false);
  // Also a row setting; the message itself does not know that it was jumped to.
  hl.highlighted = true;
  add("highlighted", hl);

  // Rich link messages: the cards under a short header. Outside pictures do not load here (they
  // show their failed state); the YouTube thumbnail and the poster are local pictures.
  auto article = base("x1", "text", "https://news.example.org/world/quiet-harbour-reopens", true);
  // The text is nothing but the previewed address.
  article.linkPreviews = {vantrel::LinkPreview{.url = "https://news.example.org/world/quiet-harbour-reopens", .title = "Quiet harbour reopens",
                                               .description = "After two years of work the old harbour is open to boats again.",
                                               .siteName = "Example News"}};
  article.readBy = {{"ana", kAt}};
  add("link card", row(article, true));
  auto watch = base("x2", "text", "Watch this https://youtu.be/dQw4w9WgXcQ", false);
  // The counts are decimal strings, not numbers, and the thumbnail is a local picture so that the
  // card can show it.
  watch.youtubePreviews = {vantrel::YoutubePreview{.videoId = "dQw4w9WgXcQ", .title = "A song about never giving up",
                                                   .thumbnail = imageA, .viewCount = "1500000000", .likeCount = "17000000"}};
  auto videoRow = row(watch, false);
  videoRow.showSenderName = true;
  videoRow.senderName = "Ana";
  add("youtube card", videoRow);
  auto film = base("x3", "text", "https://www.imdb.com/title/tt0111161/", false);
  film.imdbPreviews = {vantrel::ImdbPreview{.imdbId = "tt0111161", .title = "The Shawshank Redemption", .year = "1994",
                                            .runtime = "142 min", .genre = "Drama", .actors = "Tim Robbins, Morgan Freeman",
                                            .plot = "Two imprisoned men bond over a number of years, finding solace and eventual redemption.",
                                            .country = "United States", .poster = imageB, .imdbRating = "9.3"}};
  // The viewer's own reaction, to show how reactions sit beneath a card.
  film.reactions = {{"me", "👍"}};
  add("imdb card", row(film, false));
  auto insta = base("x4", "text", "https://www.instagram.com/p/Cx1AbC/", true);
  // The kind selects the card's look. An author is given in place of a site name, and no picture.
  insta.linkPreviews = {vantrel::LinkPreview{.url = "https://www.instagram.com/p/Cx1AbC/", .kind = "instagram", .title = "Morning light",
                                             .description = "by the river", .author = "ana.lind"}};
  add("instagram card", row(insta, true));
  // The host comes from the default settings, so the addresses below follow it if the default
  // changes.
  const std::string zorvik = "https://" + vantrel::LinkPreviewSettings{}.zorvikHost;
  auto expired = base("x5", "text", zorvik + "/!Ab3dE9x", false);
  // Declares a size of 1200 by 800 but no picture, since the status says the content is gone.
  expired.linkPreviews = {vantrel::LinkPreview{.url = zorvik + "/!Ab3dE9x", .kind = "zorvik", .status = "expired", .width = 1200, .height = 800}};
  add("zorvik expired", row(expired, false));
  // The bare host with no path and no preview attached, so the address alone has to decide what is
  // shown.
  auto home = base("x6", "text", zorvik, true);
  home.editedAt = kAt;
  add("zorvik home", row(home, true));
  return out;
}

// The cases for file messages. The paths in the argument name the files the cards are about; other
// addresses are server paths given as plain text.
std::vector<Case> fileCardCases(const FileCardFiles& files) {
  std::vector<Case> out;
  auto add = [&](std::string name, BubbleRowInput in) { out.push_back({std::move(name), std::move(in)}); };
  auto voice = base("fa1", "audio", std::nullopt, false);
  voice.media = vantrel::MediaInfo{.url = "/api/media/files/v1", .mimeType = "audio/ogg", .name = "voice-message.ogg",
                                   .durationMs = 7000};
  add("voice card", row(voice, false));
  auto ownVoice = base("fa2", "audio", std::nullopt, true);
  // 754000 ms is 12:34, long enough to need two digits for the minutes.
  ownVoice.media = vantrel::MediaInfo{.url = "/api/media/files/v2", .mimeType = "audio/ogg", .durationMs = 754000};
  // The transcript is in its own field, as a voice message has no text; the translation belongs to
  // the spoken words.
  ownVoice.transcript = "Running late, see you at the station.";
  ownVoice.translations = {{"hu", "Kések, találkozunk az állomáson."}};
  add("own voice with transcript", row(ownVoice, true));
  auto song = base("fa3", "file", std::nullopt, false);
  // Sent as a file and not as audio, so only the media type and the name tell that it can be
  // played. 185000 ms is 3:05.
  song.media = vantrel::MediaInfo{.url = "/api/media/files/s", .mimeType = "audio/mpeg", .size = 3200000,
                                  .name = "rehearsal take 2.mp3", .durationMs = 185000};
  add("audio file", row(song, false));
  auto pdf = base("fp1", "file", std::nullopt, false);
  // 1048576 bytes is exactly 1024 * 1024, the edge where a size label changes its unit if it
  // counts in steps of 1024.
  pdf.media = vantrel::MediaInfo{.url = files.pdf, .mimeType = "application/pdf", .size = 1048576, .name = "Q3 report.pdf"};
  add("pdf", row(pdf, false));
  auto ownPdf = base("fp2", "file", std::nullopt, true);
  // The suffix gives this card another url than the case before it, so state kept by url does not
  // mix the two.
  ownPdf.media = vantrel::MediaInfo{.url = files.pdf + "#own", .mimeType = "application/pdf", .size = 52000, .name = "notes.pdf"};
  add("own pdf", row(ownPdf, true));
  auto book = base("fe1", "file", std::nullopt, false);
  book.media = vantrel::MediaInfo{.url = files.epub, .mimeType = "application/epub+zip", .name = "book.epub"};
  add("own epub", row(book, true));  // the sender's own file: read from its path
  auto apk = base("fk1", "file", std::nullopt, false);
  // The icon travels as the thumbnail, and the app's name and version are given apart from the
  // file name.
  apk.media = vantrel::MediaInfo{.url = files.apk, .thumbUrl = files.icon, .mimeType = "application/vnd.android.package-archive",
                                 .size = 18400000, .name = "tracker-2.4.apk", .appName = "Cat Tracker", .appVersion = "2.4.1"};
  add("apk", row(apk, false));
  auto bare = base("fk2", "file", std::nullopt, true);
  // No media type, icon or app name: the file name's ending is all that marks it as an app
  // package.
  bare.media = vantrel::MediaInfo{.url = "/api/media/files/none.apk", .size = 900000, .name = "tool.apk"};
  add("apk badge", row(bare, true));
  auto doc = base("fg1", "file", std::nullopt, false);
  // A media type without a special card among these cases, which leaves name and size to show.
  doc.media = vantrel::MediaInfo{.url = "/api/media/files/n", .mimeType = "text/plain", .size = 2100, .name = "notes.txt"};
  add("text file", row(doc, false));
  return out;
}

}  // namespace bubblegallery
