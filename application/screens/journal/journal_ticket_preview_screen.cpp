/*
 * Builds the whole ticket page once, in the constructor, from one copy of the item that the page
 * argument names in the journal's state. That copy drives everything after it: the category picks
 * the colours, an empty title or a missing date changes the heading, and the attachments decide
 * between a grid of thumbs and a card saying there are none. The page subscribes to nothing; its
 * buttons and thumbs hand over to the navigator and the viewer.
 */
#include "application/screens/journal/journal_ticket_preview_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/core/shell/app_navigation.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/screens/journal/journal_attachment_viewer.h"
#include "application/screens/journal/journal_pages.h"
#include "application/widgets/journal/journal_attachment_thumb.h"
#include "application/widgets/journal/journal_icons.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

using T = JournalText;


}  // namespace

JournalTicketPreviewScreen::JournalTicketPreviewScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  installStyleSheetOnce(R"css(
    .journal-preview { background-color: @app_surface; }
    .journal-preview-title { font-weight: bold; font-size: 22px; }
    .journal-preview-tile { border-radius: 14px; min-width: 56px; min-height: 56px; color: #FFFFFF; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("journal-preview");
  auto journal = appProviderContainer().read(journalProvider);
  // Without a loaded view, or with an id the view does not know, the page still opens: the else
  // branch, one statement joined by a comma, leaves an untitled ticket with only its id and kind
  // set. The style is looked up after this, as it needs the final category.
  if (const auto* found = journal->state().view ? journal->state().view->find(page.arg) : nullptr) item_ = *found;
  else item_.localId = page.arg, item_.kind = JournalKind::ticket;
  const auto& style = ticketCategoryStyle(item_.ticketCategory);
  const bool hu = AppLocalizations::of().isHungarian();

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->get_style_context()->add_class("app-bar");
  bar->set_margin_start(6);
  bar->set_margin_end(6);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  close->set_relief(Gtk::RELIEF_NONE);
  close->signal_clicked().connect([] { popAppRoute(appNavigator()); });
  auto* barTitle = Gtk::make_managed<Gtk::Label>(journalText(T::previewTitle));
  barTitle->get_style_context()->add_class("app-bar-title");
  openTicket_.set_label(journalText(T::openTicket));
  openTicket_.set_relief(Gtk::RELIEF_NONE);
  // The preview closes first, so going back from the ticket returns to whoever opened the preview.
  openTicket_.signal_clicked().connect([item = item_] {
    popAppRoute(appNavigator());
    // A click handler cannot await, so the push runs detached, with a page made from the lambda's
    // own copy of the item.
    pushAppPage(appNavigator(), journalEditorPage(item)).detach();
  });
  bar->pack_start(*close, Gtk::PACK_SHRINK);
  bar->pack_start(*barTitle, Gtk::PACK_EXPAND_WIDGET);
  bar->pack_end(openTicket_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  body->set_margin_start(16);
  body->set_margin_end(16);
  body->set_margin_top(12);
  body->set_margin_bottom(16);
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  auto* tile = Gtk::make_managed<Gtk::Image>();
  tile->set_from_icon_name(ticketCategoryIcon(item_.ticketCategory), Gtk::ICON_SIZE_DND);
  tile->get_style_context()->add_class("journal-preview-tile");
  // The three gradient colours carry no positions, so CSS spreads them evenly, at 0, 50 and 100
  // percent.
  paintJournalWidget(*tile, "background-image: linear-gradient(135deg, " + journalCssColour(style.gradient[0]) + ", " +
                   journalCssColour(style.gradient[1]) + ", " + journalCssColour(style.gradient[2]) + ");");
  tile->set_valign(Gtk::ALIGN_START);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  // titleText() reads this label, so for a ticket without a name it returns the placeholder, not
  // an empty string.
  title_.set_text(item_.title.empty() ? journalText(T::untitled) : item_.title);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("journal-preview-title");
  category_.set_text(ticketCategoryLabel(item_.ticketCategory, hu));
  category_.set_xalign(0);
  paintJournalWidget(category_, "color: " + journalCssColour(style.deep) + ";");
  texts->pack_start(title_, Gtk::PACK_SHRINK);
  texts->pack_start(category_, Gtk::PACK_SHRINK);
  // time_ joins the page only when there is a date. Otherwise it has no parent, show_all() below
  // does not reach it, and timeText() returns an empty string.
  if (item_.ticketDateMs) {
    time_.set_text(formatTicketDate(*item_.ticketDateMs));
    time_.set_xalign(0);
    time_.get_style_context()->add_class("dim-label");
    texts->pack_start(time_, Gtk::PACK_SHRINK);
  }
  head->pack_start(*tile, Gtk::PACK_SHRINK);
  head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*head, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(journalText(T::attachments));
  label->set_xalign(0);
  label->get_style_context()->add_class("journal-section-label");
  body->pack_start(*label, Gtk::PACK_SHRINK);
  if (item_.attachments.empty()) {
    auto* card = Gtk::make_managed<Gtk::Label>(journalText(T::noAttachments));
    card->set_line_wrap(true);
    paintJournalWidget(*card, "background: " + journalCssColour(style.soft) + "; border: 1px solid " + journalCssColour(style.accent) +
                     "; border-radius: 14px; padding: 16px;");
    body->pack_start(*card, Gtk::PACK_SHRINK);
  } else {
    auto* hint = Gtk::make_managed<Gtk::Label>(journalText(T::previewHint));
    hint->set_xalign(0);
    hint->set_line_wrap(true);
    hint->get_style_context()->add_class("dim-label");
    body->pack_start(*hint, Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    grid->set_homogeneous(true);
    // Equal minimum and maximum fix the grid at two columns whatever the width: three attachments
    // give a row of two and a row of one.
    grid->set_min_children_per_line(2);
    grid->set_max_children_per_line(2);
    grid->set_column_spacing(12);
    grid->set_row_spacing(12);
    for (const auto& a : item_.attachments) {
      // The callback keeps its own copy of the attachment and passes it with the whole list, so
      // the viewer gets both the set and the one that was tapped.
      auto* thumb = Gtk::make_managed<JournalAttachmentThumb>(a, [this, a] {
        openJournalAttachmentViewer(this, item_.attachments, a).detach();
      });
      grid->add(*thumb);
      // The grid owns the managed thumbs; this list only points at them, in attachment order.
      thumbs_.push_back(thumb);
    }
    body->pack_start(*grid, Gtk::PACK_SHRINK);
  }
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // No sideways scrolling: long titles and hints wrap to the page's width, and only the height
  // scrolls.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*body);
  pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
