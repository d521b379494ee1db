/*
 * Passes a screen's queries and commands on to the attached list view through one pointer it
 * doesn't own, testing it for null on each call. Positions are read from the view's `ListLayout`,
 * so they include estimated heights of unmeasured rows; moves go through the view itself.
 */
#include "application/widgets/list/list_scroll_controller.h"

#include "application/widgets/list/recycling_list_view.h"

namespace vantrel {

ListScrollController::~ListScrollController() {
  // The controller may go before the list does, so an attached view is told while this object
  // still exists.
  if (view_) view_->detachController();
}

double ListScrollController::offset() const { return view_ ? view_->layout().offset() : 0; }
double ListScrollController::maxExtent() const { return view_ ? view_->layout().maxOffset() : 0; }
double ListScrollController::viewportExtent() const { return view_ ? view_->layout().viewport() : 0; }

bool ListScrollController::isNearLeadingEdge(double within) const {
  return !view_ || view_->layout().offset() <= minExtent() + within;
}

bool ListScrollController::isUserScrolling() const { return view_ && view_->isUserScrolling(); }

void ListScrollController::jumpTo(double offset) {
  if (view_) view_->jumpTo(offset);
}

void ListScrollController::animateTo(double offset, std::chrono::milliseconds duration) {
  if (view_) view_->animateTo(offset, duration);
}

void ListScrollController::jumpToEnd() {
  if (view_) view_->jumpToEnd();
}

bool ListScrollController::jumpToIndex(std::size_t index, double alignment) {
  return view_ && view_->reveal(index, alignment, std::chrono::milliseconds(0));
}

bool ListScrollController::ensureVisible(const std::string& key, double alignment,
                                         std::chrono::milliseconds duration) {
  if (!view_) return false;
  // The first lookup after the rows were reset can build the layout's key index, which takes time
  // in proportion to the rows. An unknown key ends in false without reaching `reveal`.
  auto i = view_->layout().indexOf(key);
  return i && view_->reveal(*i, alignment, duration);
}

std::size_t ListScrollController::rowCount() const { return view_ ? view_->layout().size() : 0; }

std::optional<std::size_t> ListScrollController::indexOf(const std::string& key) const {
  if (!view_) return std::nullopt;
  return view_->layout().indexOf(key);
}

double ListScrollController::estimateOffsetOf(std::size_t index, double alignment) const {
  // The layout answers a missing row with the current offset; the check here turns that into 0.
  if (!view_ || index >= view_->layout().size()) return 0;
  return view_->layout().offsetToReveal(index, alignment);
}

std::optional<std::size_t> ListScrollController::indexAtOffset(double offset) const {
  // `indexAt` gives 0 for an empty list, which would name a row that isn't there.
  if (!view_ || view_->layout().size() == 0) return std::nullopt;
  return view_->layout().indexAt(offset);
}

std::vector<std::string> ListScrollController::visibleKeys() const {
  return view_ ? view_->visibleKeys() : std::vector<std::string>{};
}

Gtk::Widget* ListScrollController::rowWidget(const std::string& key) const {
  return view_ ? view_->rowWidget(key) : nullptr;
}

}  // namespace vantrel
