/*
 * Turns the chat list's keys into bound rows and height estimates. Both paths look the key up
 * afresh through `inputFor_`: binding copies the found input into a recycled row, while estimating
 * only reads it. Since every key has the same kind, the casts to `MessageBubbleRow` hold for rows
 * made by `create`.
 */
#include "application/widgets/bubbles/message_bubble_row_factory.h"

namespace vantrel {

MessageBubbleRowFactory::MessageBubbleRowFactory(InputLookup inputFor, BubbleRowContext& context)
    : inputFor_(std::move(inputFor)), context_(context) {}

int MessageBubbleRowFactory::kindOf(const std::string&) const { return 0; }

Gtk::Widget* MessageBubbleRowFactory::create(int) { return Gtk::make_managed<MessageBubbleRow>(context_); }

void MessageBubbleRowFactory::bind(Gtk::Widget& row, const std::string& key) {
  auto& bubble = static_cast<MessageBubbleRow&>(row);
  if (const BubbleRowInput* in = inputFor_(key)) {
    bubble.bind(*in);
  } else {
    // Still binds, so a recycled row does not go on showing its former message.
    bubble.bind(BubbleRowInput{});
  }
}

void MessageBubbleRowFactory::unbind(Gtk::Widget& row, const std::string&) { static_cast<MessageBubbleRow&>(row).unbind(); }

double MessageBubbleRowFactory::estimateHeight(const std::string& key) const {
  const BubbleRowInput* in = inputFor_(key);
  if (!in || !in->message) return 0;
  // The estimate is the planned height itself once `setEstimateWidth` has given a positive width.
  if (estimateWidth_ > 0)
    return context_.cache.get(*in, estimateWidth_, context_.style, false, context_.previewCards ? &context_.previewCards : nullptr)->height;
  // Until the width is known: one line of text in a bubble.
  return chatIncomingOneLineSlotHeight(in->endsGroup, !in->startsGroup, context_.style.fontSize);
}

}  // namespace vantrel
