#pragma once
// One message row of the chat list: binds to a row's inputs without re-creating anything, plans
// its drawing once per message and width (BubbleLayoutCache), paints it with cairo, and turns
// taps, long presses, secondary clicks and horizontal swipes into the bubble's actions.
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "application/core/chat/bubbles/message_menu.h"
#include "application/core/nudges/slap_wave_bus.h"
#include "application/widgets/bubbles/bubble_card_host.h"
#include "application/widgets/bubbles/bubble_emoji_player.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/bubbles/bubble_layout_cache.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

// What a row hands back to the chat screen.
struct BubbleRowCallbacks {
  std::function<void(MessageAction, const Message&)> onAction;  // retry, menu choices, swipe reply
  std::function<void(const std::string& messageId, const std::string& emoji)> onReact;
  std::function<void(const std::string& messageId)> onJumpToMessage;
  std::function<void(const std::string& messageId)> onPreviewReply;
  std::function<void(const Message&)> onOpenMedia;
  // The detail lines of a picture's or video's menu; the menu opens once they came.
  std::function<platform::Task<std::vector<MessageMenuDetailLine>>(const Message&)> mediaMenuLines;
  // A preview card's picture (a Zorvik share); without it the card's link opens instead.
  std::function<void(const MediaInfo&)> onOpenPreviewImage;
  std::optional<std::string> pinnedMessageId;
  // The stop control of the user's own running live location (its session id, may be empty).
  std::function<void(const Message&, const std::string& sessionId)> onStopLiveLocation;
  // Present only while reading tapped messages aloud is on: a double tap reads from the message.
  std::function<void(const Message&)> onReadAloudTap;
  // A tapped link or link card; without it the desktop's browser opens it (`openTextLink`).
  std::function<void(const std::string& url)> onOpenLink;
};

// How a row moves (fixed for one bind; the chat list fills it).
struct BubbleMotionInput {
  bool animationsEnabled = true;  // the bubble-animations preference is on and car mode is off
  bool animateEnter = false;      // among the screen's freshly arrived messages
  // The newest, incoming and fresh row taking over the typing indicator's slot of this height.
  std::optional<double> typingSlotHeight;
};

// What the rows of one list remember of their messages' motion, keyed by the client send id
// else the id: a recycled row, or the server's copy replacing a pending message, goes on where
// the motion is instead of starting it again.
struct BubbleMotionRecord {
  std::int64_t enterStartUs = 0;  // 0: the entrance has not begun
  bool arrivalEffectScheduled = false;
  std::int64_t deleteStartUs = 0;
  MessagePtr deleteSnapshot;  // the message as it was before it was deleted, while that runs
};
using BubbleMotionLedger = std::map<std::string, BubbleMotionRecord>;

// Shared by the rows of one list.
struct BubbleRowContext {
  BubbleStyle style;
  BubbleLayoutCache cache;
  std::shared_ptr<BubbleImageStore> images;
  std::shared_ptr<BubbleCardHost> cards;  // file cards; none leaves their boxes empty
  std::shared_ptr<BubbleEmojiPlayer> emoji;  // animated emoji; none draws their glyphs
  BubbleRowCallbacks callbacks;
  BubbleMotionLedger motion;
  // The cards of rich link messages (widgets/link_preview) and what rows tell them: a row drew
  // a message, or no longer shows it (rebound to another one, unbound or unmapped).
  BubblePreviewPlanner previewCards;
  std::function<void(const BubbleRowInput&)> onRowShown;
  std::function<void(const std::string& messageId)> onRowHidden;
  // Where a message stands in the conversation's list (newest first), for the slap and nudge
  // waves; none keeps every row of the list at rest.
  MessageIndexLookup indexOf;
  // A message's cards changed: its plans are dropped and its row plans again.
  void replan(const std::string& messageId) {
    cache.forget(messageId);
    replanned.emit(messageId);
  }
  // Every row plans again (an empty id in `replanned`).
  void replanAll() {
    cache.clear();
    replanned.emit(std::string());
  }
  sigc::signal<void(const std::string&)> replanned;
};

class MessageBubbleRow : public Gtk::DrawingArea {
 public:
  explicit MessageBubbleRow(BubbleRowContext& context);
  ~MessageBubbleRow() override;

  void bind(BubbleRowInput input, BubbleMotionInput motion = {});
  void unbind();
  const BubbleRowInput& input() const { return input_; }
  const BubbleMotionInput& motion() const { return motion_; }
  // The plan at the current width (planned on demand).
  std::shared_ptr<const BubbleLayout> layoutAt(double width);
  // Plays the effect: after 180 ms (with `settleFirst` three frames and 120 ms before that), a
  // newer play or a rebind cancelling the waits.
  void playEffect(bool settleFirst = false);
  // A tap's replay: only when allowed and while the effect is not moving.
  void replayEffect();
  bool replayAllowed() const;
  bool effectPlaying() const { return tick_ != 0; }
  // A sight or slap drawn on the window's lift layer while it plays (the row keeps its empty box).
  bool lifted() const { return lifted_; }
  // How far the slap or nudge wave moves the row now.
  Offset2 waveOffset() const { return waveOffset_; }
  double effectProgress() const { return effectT_; }
  // The entrance's and the deletion's progress (1 at rest).
  double enterProgress() const;
  double deleteProgress() const;
  bool moving() const { return motionTick_ != 0; }
  // The ink ripple of the last tap on a reaction or card (0..1), or absent when none shows.
  std::optional<double> rippleProgress() const;
  bool emojiPlaying() const { return emojiTick_ != 0; }
  bool peeking() const { return peeking_; }
  double swipeOffset() const { return dragOffset_; }
  // What a completed swipe replies to: the mosaic member pressed last, else the row's message.
  MessagePtr swipeTarget() const;
  // The menu content for a target (the bubble's message, or a mosaic member).
  std::vector<MessageMenuEntry> menuFor(const Message& target, bool targetGiven) const;
  // Runs what a press at (x, y) would do; true when something took it. Tests drive it too.
  bool activateAt(double x, double y);
  void openMenuAt(double x, double y);
  // The overlay shown last, until it closes (tests act on it).
  MessageActionOverlay* openMenu() const { return openMenu_; }
  void choose(const MessageMenuEntry& entry, const Message& target);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;

 private:
  const BubbleHit* hitAt(double x, double y) const;
  platform::Task<void> openMenuWithDetails(double x, double y, MessagePtr target, bool targetGiven, std::string pressedOn);
  void showMenu(double x, double y, const MessagePtr& target, bool targetGiven,
                const std::vector<MessageMenuDetailLine>& details);
  MessageActionOverlay* openMenu_ = nullptr;
  sigc::connection menuClosed_;
  void seekWave(const BubbleHit& hit, double x);
  void copyCode(const std::string& code);
  void downloadShellScript(const std::string& code);
  bool onEffectTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void startEffectClock(int generation);
  void pointerDown();
  void stopEffect();
  bool animationsOn() const;
  std::string motionKey() const;
  BubbleMotionRecord* record();
  void syncMotionTick();
  void stopMotionTick();
  std::shared_ptr<const BubbleLayout> deleteFromLayout(double width) const;
  void paintPlan(cairo_t* c, const BubbleLayout& layout, bool withEffect, bool& emojiPlaying);
  void stopEmojiTick();
  double currentHeight(int width) const;

  BubbleRowContext& context_;
  BubbleRowInput input_;
  bool bound_ = false;
  bool expanded_ = false;
  mutable std::shared_ptr<const BubbleLayout> layout_;
  mutable double layoutWidth_ = -1;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  double dragOffset_ = 0;
  double lastDragX_ = 0;
  std::string lastTouched_;  // the mosaic member whose tile was pressed last
  std::optional<BubbleHit> waveDrag_;  // a drag that began on a player's waveform seeks instead
  bool menuOpenedByLongPress_ = false;
  bool peeking_ = false;  // this row's press holds the card host's text file preview
  void endPeek();
  std::optional<BubbleEffect> effect_;
  guint tick_ = 0;
  guint emojiTick_ = 0;  // while an animated emoji of the row plays
  gint64 emojiEndUs_ = 0;  // when the last of them ends
  gint64 effectStart_ = 0;
  double effectT_ = 1;
  gint64 lastTapUs_ = 0;
  BubbleMotionInput motion_;
  int generation_ = 0;  // raised by every play and rebind; a waiting step of an older play stops
  platform::Timer effectWait_;
  guint settleTick_ = 0;
  guint motionTick_ = 0;  // while entering or deleting
  struct Ripple {
    BubbleRect shape;
    std::optional<CornerRadii> radii;  // none: a pill
    int ms = 320;
    double x = 0, y = 0;
    gint64 startUs = 0;
  };
  std::optional<Ripple> ripple_;
  guint rippleTick_ = 0;
  void startRipple(const BubbleHit& hit, double x, double y);
  void openLink(const std::string& url);
  void stopRipple();
  void paintRipple(cairo_t* c) const;
  mutable std::shared_ptr<const BubbleLayout> deleteFrom_;
  mutable double deleteFromWidth_ = -1;
  sigc::connection imagesChanged_;
  sigc::connection cardsChanged_;
  sigc::connection replanned_;
  // A running live location with an end: its remaining time is planned again on each tick.
  sigc::connection liveTick_;
  std::optional<Timestamp> liveTickFor_;
  void syncLiveTick();
  void hidden();
  GdkWindow* inputWindow_ = nullptr;  // input only, while realised
  bool pointerCursor_ = false;
  bool lifted_ = false;
  void syncLift();
  void dropLift();
  int slapTicket_ = 0;  // the wave ticket this row's slap opened, 0 for none
  void syncSlapWave();
  void endSlapWave();
  Offset2 waveOffset_;
  sigc::connection wave_;
  void onWave();
  platform::TaskScope tasks_;  // a menu waiting for its detail lines
};

}  // namespace vantrel
