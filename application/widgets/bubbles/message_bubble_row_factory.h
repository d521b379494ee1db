#pragma once
// The chat list's rows as message bubbles: one entry for the chat screen. All messages share one
// row kind (a bubble is drawn, not built from child widgets), so any recycled row binds any
// message; plans are cached by message id and width.
#include <functional>
#include <memory>
#include <string>

#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/list/row_factory.h"

namespace vantrel {

class MessageBubbleRowFactory : public RowFactory {
 public:
  // `inputFor` gives a key's row inputs (computed once per list build by the screen), or null for
  // a key that is not a message (it then gets an empty row).
  using InputLookup = std::function<const BubbleRowInput*(const std::string& key)>;
  MessageBubbleRowFactory(InputLookup inputFor, BubbleRowContext& context);

  int kindOf(const std::string& key) const override;
  Gtk::Widget* create(int kind) override;
  void bind(Gtk::Widget& row, const std::string& key) override;
  void unbind(Gtk::Widget& row, const std::string& key) override;
  double estimateHeight(const std::string& key) const override;

  // The width the estimates plan at (the list's width, once known).
  void setEstimateWidth(double width) { estimateWidth_ = width; }

 private:
  InputLookup inputFor_;
  BubbleRowContext& context_;
  double estimateWidth_ = 0;
};

}  // namespace vantrel
