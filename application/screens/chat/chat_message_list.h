#pragma once
// The chat's message list on the recycling list: newest at the bottom, a typing slot below the
// newest message, a loader above the oldest while an older page loads. It is the chat screen
// controller's ChatListSurface, and tells it of every scroll, user step and scroll end. A new
// chat state updates only the rows its change set names (and their neighbours, whose day chips
// may follow).
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "application/core/chat/bubbles/media_mosaic.h"
#include "application/core/chat/chat_state.h"
#include "application/core/chat/screen/chat_screen_controller.h"
#include "application/screens/chat/chat_message_rows.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"

namespace vantrel {

class ChatMessageList : public ChatListSurface, private RowFactory {
 public:
  static constexpr std::string_view kTypingKey = "\x1ftyping";
  static constexpr std::string_view kLoaderKey = "\x1floader";

  // `model(messages, i)`: what the row of message i shows.
  using ModelFor = std::function<ChatRowModel(const MessageList&, std::size_t)>;
  ChatMessageList(ModelFor model, ChatRowCallbacks callbacks, BubbleRowContext& bubbles);
  ~ChatMessageList() override;
  ChatMessageList(const ChatMessageList&) = delete;
  ChatMessageList& operator=(const ChatMessageList&) = delete;

  // The list widget (owned here; the caller packs it).
  RecyclingListView& view() { return view_; }
  ListScrollController& scroll() { return scroll_; }
  // The screen controller that hears of scrolling (none: nobody).
  void setScreen(ChatScreenController* screen) { screen_ = screen; }

  // A published chat state: applies its change set (or replaces every row on the first one).
  void setState(const ChatState& state, bool typing);
  void setTyping(bool typing);
  // Rebinds the rows of these message ids (highlight, divider, selection moved).
  void refresh(const std::vector<std::string>& ids);
  // Rebinds every realised row, with the bubbles' style of the applied theme.
  void refreshAll();
  const ChatState& state() const { return state_; }
  // The grouping switch and the user's hidden messages the mosaics follow; a change regroups and
  // rebinds the rows it moved.
  void setMosaicInputs(bool enabled, std::set<std::string> hiddenIds);
  // The mosaics of the current state (rows read it while they are bound).
  const ChatImageMosaicPlan& mosaicPlan() const { return plan_; }

  // ChatListSurface.
  std::optional<ChatScrollMetrics> metrics() const override;
  bool isMessageBuilt(const std::string& id) const override;
  void jumpTo(double offset) override;
  void animateTo(double offset, std::chrono::milliseconds duration) override;
  void revealMessage(const std::string& id, double alignment, std::chrono::milliseconds duration) override;
  std::vector<std::string> messageIdsFromTop() const override;
  bool jumpToMessage(const std::string& id, double alignment) override;

  // The row widget of a message while realised (tests).
  Gtk::Widget* rowOf(const std::string& id) const;

 private:
  enum Kind { kMessage = 0, kTyping = 1, kLoader = 2 };
  int kindOf(const std::string& key) const override;
  Gtk::Widget* create(int kind) override;
  void bind(Gtk::Widget& row, const std::string& key) override;
  double estimateHeight(const std::string& key) const override;

  ListKeys keys() const;
  std::optional<std::string> keyOfMessage(const std::string& idOrClientId) const;
  // The key of the row that shows a message: its mosaic's row for a folded member.
  std::optional<std::string> shownKeyOf(const std::string& idOrClientId) const;
  // Of the rows a regrouping shows differently, those still in the list.
  std::vector<std::string> shownRows(std::vector<std::string> ids) const;

  ModelFor model_;
  ChatRowCallbacks callbacks_;
  BubbleRowContext& bubbles_;
  ChatState state_;
  ChatImageMosaicPlan plan_;
  bool mosaicEnabled_ = true;
  std::set<std::string> mosaicHidden_;
  bool hasState_ = false;
  bool typing_ = false;
  bool typingSlot_ = false;
  bool loaderRow_ = false;
  mutable std::size_t lastEstimated_ = static_cast<std::size_t>(-1);  // wraps to 0 for the first
  ListScrollController scroll_;
  RecyclingListView view_;
  ChatScreenController* screen_ = nullptr;
  std::vector<sigc::connection> connections_;
};

}  // namespace vantrel
