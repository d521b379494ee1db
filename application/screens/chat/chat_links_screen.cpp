/*
 * Lists the links shared in one conversation as cards under day headings, narrowed by a search
 * text, two day toggles and a switch for the user's own links. The constructor builds the widgets
 * once; the controls and the links provider then all lead to redraw(), which reads provider and
 * controls afresh and selects one page of the stack: loader, empty or list. The constructor names
 * those pages and redraw() selects them by the same strings, so both places must change together.
 */
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/screens/chat/chat_links_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>


#include <glibmm/markup.h>

#include "application/core/chat/links/chat_links.h"
#include "application/core/chat/links/chat_links_store.h"
#include "application/core/chat/links/open_text_link.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/widgets/kit/css_colour.h"

namespace vantrel {

namespace {

// Local wall-clock time as HH:MM, such as 09:05: five characters and the terminator, within the
// buffer of 8. localtime_r fills the struct given to it instead of the static one that localtime
// shares.
std::string clock(Timestamp t) {
  const auto tt = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[8];
  std::strftime(buf, sizeof buf, "%H:%M", &local);
  return buf;
}

}  // namespace

ChatLinksScreen::ChatLinksScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      conversationId_(page.arg),
      hungarian_(AppLocalizations::of().isHungarian()),
      scope_(appProviderContainer()) {
  set_name("ChatLinksScreen");
  get_style_context()->add_class("app-page");
  const bool hu = hungarian_;
  auto t = [hu](ChatScreenText k) { return chatScreenText(k, hu); };
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  back->set_relief(Gtk::RELIEF_NONE);
  back->signal_clicked().connect([] { popAppRoute(appNavigator()); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(t(ChatScreenText::linksTitle));
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* filters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  filters->set_margin_start(12);
  filters->set_margin_end(12);
  filters->set_margin_top(8);
  filters->set_margin_bottom(8);
  search_.set_placeholder_text(t(ChatScreenText::linksSearchHint));
  // `changed` fires on every edit, without the short delay of a search entry's own
  // `search-changed`, so the list follows each keystroke.
  search_.signal_changed().connect([this] { redraw(); });
  prepareEditableField(search_);
  filters->pack_start(search_, Gtk::PACK_SHRINK);
  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  today_.set_label(t(ChatScreenText::linksToday));
  yesterday_.set_label(t(ChatScreenText::linksYesterday));
  today_.signal_toggled().connect([this] { redraw(); });
  yesterday_.signal_toggled().connect([this] { redraw(); });
  chips->pack_start(today_, Gtk::PACK_SHRINK);
  chips->pack_start(yesterday_, Gtk::PACK_SHRINK);
  filters->pack_start(*chips, Gtk::PACK_SHRINK);
  auto* mineRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* mineLabel = Gtk::make_managed<Gtk::Label>(t(ChatScreenText::linksIncludingMine));
  mineRow->pack_start(*mineLabel, Gtk::PACK_SHRINK);
  // Set before the handler is connected: a redraw at this point would select stack pages that are
  // not added until further down.
  mine_.set_active(true);
  mine_.property_active().signal_changed().connect([this] { redraw(); });
  mineRow->pack_end(mine_, Gtk::PACK_SHRINK);
  filters->pack_start(*mineRow, Gtk::PACK_SHRINK);
  pack_start(*filters, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<Gtk::Spinner>();
  loader->set_size_request(36, 36);
  loader->start();
  emptyTitle_.get_style_context()->add_class("app-bar-title");
  emptyBody_.set_line_wrap(true);
  emptyBody_.set_justify(Gtk::JUSTIFY_CENTER);
  emptyBox_.pack_start(emptyTitle_, Gtk::PACK_SHRINK);
  emptyBox_.pack_start(emptyBody_, Gtk::PACK_SHRINK);
  emptyBox_.set_valign(Gtk::ALIGN_CENTER);
  emptyBox_.set_margin_start(28);
  emptyBox_.set_margin_end(28);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(list_);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  // The URL travels with the row as attached data. A row without it, such as a day heading, gives
  // null and is ignored.
  list_.signal_row_activated().connect([](Gtk::ListBoxRow* row) {
    if (auto* url = static_cast<std::string*>(row->get_data("vantrel-link-url"))) openTextLink(*url);
  });
  content_.add(*loader, "loader");
  content_.add(emptyBox_, "empty");
  content_.add(scroll_, "list");
  content_.set_vexpand(true);
  pack_start(content_, Gtk::PACK_EXPAND_WIDGET);

  scope_.listen(chatSharedLinksProvider(conversationId_), [this](const auto*, const auto&) { redraw(); });
  // The stack can switch only to a child that is visible, so everything is shown before the first
  // redraw() picks a page.
  show_all();
  redraw();
}

// Goes from the least to the most complete state and returns at the first that applies: no value
// yet or an error, no links, no match, then the list. The first three leave the old rows in the
// hidden list_; they are replaced the next time there is something to list.
void ChatLinksScreen::redraw() {
  const bool hu = hungarian_;
  auto t = [hu](ChatScreenText k) { return chatScreenText(k, hu); };
  auto& c = scope_.container();
  const auto& value = c.read(chatSharedLinksProvider(conversationId_));
  // Cleared ahead of the early returns, so the hosts reported are empty whenever the list page is
  // not the one shown.
  hosts_.clear();
  auto showEmpty = [&](ChatScreenText title, ChatScreenText body) {
    emptyTitle_.set_text(t(title));
    emptyBody_.set_text(t(body));
    content_.set_visible_child("empty");
  };
  if (!value.hasValue()) {
    if (value.hasError())
      showEmpty(ChatScreenText::linksErrorTitle, ChatScreenText::linksErrorBody);
    else
      content_.set_visible_child("loader");
    return;
  }
  const auto& links = value.value();
  if (links.empty()) {
    // An empty list is not final while a load is still running, so the loader stays instead of
    // claiming that there are no links.
    if (platform::state::notifierOf(c, chatSharedLinksProvider(conversationId_)).loadRunning())
      content_.set_visible_child("loader");
    else
      showEmpty(ChatScreenText::linksNoneTitle, ChatScreenText::linksNoneBody);
    return;
  }
  // An empty id means nobody is signed in; it is passed to the filter as nullopt, so that it is
  // not taken for a real sender.
  const auto me = c.read(signedInUserIdProvider);
  const std::string query = search_.get_text();
  const auto shown = filterChatSharedLinks(links, today_.get_active(), yesterday_.get_active(), mine_.get_active(),
                                           me.empty() ? std::nullopt : std::optional<std::string>(me), query);
  // A query of spaces alone trims to nothing, so the text then points to the filters rather than
  // to the search words.
  if (shown.empty()) {
    showEmpty(ChatScreenText::linksNoMatchTitle, trimmedText(query).empty() ? ChatScreenText::linksNoMatchFilterBody
                                                                         : ChatScreenText::linksNoMatchQueryBody);
    return;
  }
  // Destroying a row also drops its attached data, which frees the URL string allocated for it
  // below.
  for (auto* child : list_.get_children()) gtk_widget_destroy(child->gobj());
  for (const auto& [day, group] : groupChatSharedLinksByDay(shown)) {
    auto* header = Gtk::make_managed<Gtk::Label>();
    // The day label goes through escape_text because it is set as markup; the count follows
    // outside the bold part, as in "<b>Today</b>  3".
    header->set_markup("<b>" +
                       Glib::Markup::escape_text(formatDaySectionLabel(day, hu ? "hu" : "en", t(ChatScreenText::linksToday),
                                                                       t(ChatScreenText::linksYesterday))) +
                       "</b>  " + std::to_string(group.size()));
    header->set_xalign(0);
    header->set_margin_start(12);
    header->set_margin_top(10);
    auto* headerRow = Gtk::make_managed<Gtk::ListBoxRow>();
    headerRow->add(*header);
    // A heading must not react to a click as the link rows do.
    headerRow->set_activatable(false);
    list_.append(*headerRow);
    for (const auto& link : group) {
      const std::string host = link.host();
      hosts_.push_back(host);
      auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      card->set_margin_start(12);
      card->set_margin_end(12);
      card->set_margin_top(4);
      card->set_margin_bottom(4);
      auto* badge = Gtk::make_managed<Gtk::Label>();
      // The letter comes from the host, so it is escaped too: a bare "&" or "<" would make the
      // markup invalid.
      badge->set_markup("<span background='" + cssHex(hostTint(host)) + "' size='x-large' weight='bold'> " +
                        Glib::Markup::escape_text(hostBadgeLetter(host)) + " </span>");
      card->pack_start(*badge, Gtk::PACK_SHRINK);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* hostLabel = Gtk::make_managed<Gtk::Label>(host);
      hostLabel->set_xalign(0);
      hostLabel->set_ellipsize(Pango::ELLIPSIZE_END);
      texts->pack_start(*hostLabel, Gtk::PACK_SHRINK);
      const auto path = link.pathPreview();
      if (!path.empty()) {
        auto* pathLabel = Gtk::make_managed<Gtk::Label>(path);
        pathLabel->set_xalign(0);
        pathLabel->set_ellipsize(Pango::ELLIPSIZE_END);
        pathLabel->set_lines(2);
        texts->pack_start(*pathLabel, Gtk::PACK_SHRINK);
      }
      auto* time = Gtk::make_managed<Gtk::Label>(clock(link.createdAt));
      time->set_xalign(0);
      time->get_style_context()->add_class("dim-label");
      texts->pack_start(*time, Gtk::PACK_SHRINK);
      card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
      auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
      row->add(*card);
      // The row owns this copy: the destroy function given to set_data deletes it with the row. A
      // pointer into `shown` would dangle as soon as redraw() returns.
      auto* url = new std::string(link.url);
      row->set_data("vantrel-link-url", url, [](void* p) { delete static_cast<std::string*>(p); });
      list_.append(*row);
    }
  }
  // New GTK 3 widgets start hidden, so the fresh rows need this before the page is switched.
  list_.show_all();
  content_.set_visible_child("list");
}

}  // namespace vantrel
