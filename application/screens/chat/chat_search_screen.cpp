/*
 * Builds the page that searches one conversation and returns the chosen message to whoever opened
 * it. The field, the search button and the filter chips lead to search(), which starts a numbered
 * coroutine; its outcome lands in results_ or errorText_. Two redraws follow from that state:
 * rebuildCards() remakes the result rows, and showBody() picks which view of the stack is seen.
 * Typing alone redraws the cards with new highlights but starts no search. Tapping a row pops the
 * page with that message.
 */
#include "application/screens/chat/chat_search_screen.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>


#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/css_colour.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

namespace {

// Gives the order of the chips from left to right. Both the constructor and restyleChips() walk
// this list, so a filter left out of it would have no chip.
constexpr ChatSearchFilter kFilters[] = {ChatSearchFilter::all, ChatSearchFilter::text, ChatSearchFilter::media,
                                         ChatSearchFilter::links};

// Icon of a chip that is not chosen; restyleChips() shows a check mark on the current one instead.
// The return after the switch covers a value outside the enum.
const char* chipIcon(ChatSearchFilter f) {
  switch (f) {
    case ChatSearchFilter::all: return "view-grid-symbolic";
    case ChatSearchFilter::text: return "user-available-symbolic";
    case ChatSearchFilter::media: return "folder-pictures-symbolic";
    case ChatSearchFilter::links: return "insert-link-symbolic";
  }
  return "view-grid-symbolic";
}

const char* kindIcon(ChatSearchResultKind k) {
  switch (k) {
    case ChatSearchResultKind::image: return "image-x-generic-symbolic";
    case ChatSearchResultKind::video: return "camera-video-symbolic";
    case ChatSearchResultKind::link: return "insert-link-symbolic";
    case ChatSearchResultKind::play: return "media-playback-start-symbolic";
    case ChatSearchResultKind::chat: return "user-available-symbolic";
  }
  return "user-available-symbolic";
}

// The shown text with every occurrence of the field's trimmed text marked.
std::string highlightedMarkup(const std::string& shown, const std::string& fieldText) {
  // Ranges are offsets into the raw text, so each piece is cut first and escaped after. In "Tea &
  // cake" the word cake lies at 6 to 10; escaping the whole text first would lengthen the
  // ampersand to five characters and move cake to 10. The ranges must come in ascending order
  // without overlap, because begin - at is unsigned.
  std::string out;
  std::size_t at = 0;
  for (const auto& [begin, end] : searchHighlightRanges(shown, fieldText)) {
    out += Glib::Markup::escape_text(shown.substr(at, begin - at));
    out += "<span weight='bold' foreground='#7C6FF0' background='#7C6FF01F'>" +
           Glib::Markup::escape_text(shown.substr(begin, end - begin)) + "</span>";
    at = end;
  }
  out += Glib::Markup::escape_text(shown.substr(at));
  return out;
}

void addClass(Gtk::Widget& w, const char* name) { w.get_style_context()->add_class(name); }

// These class names are tied to the addClass calls only by their spelling, so a rename on one side
// drops the style without any error.
void ensureStyles() {
  installStyleSheetOnce(R"css(
    .chat-search-bar { padding: 8px 10px; }
    button.chat-search-round { border-radius: 20px; min-width: 40px; min-height: 40px; padding: 0; }
    button.chat-search-go { background-image: none; background-color: #7C6FF0; color: #FFFFFF; border: none;
                            border-radius: 20px; min-width: 40px; min-height: 40px; padding: 0; box-shadow: none; }
    entry.chat-search-field { border-radius: 20px; min-height: 38px; padding: 0 14px; }
    button.chat-search-chip { background-image: none; background-color: #FFFFFF; color: #7C6FF0;
                              border: 1px solid #7C6FF0; border-radius: 18px; padding: 4px 12px; box-shadow: none;
                              font-weight: 600; transition: all 180ms ease-out; }
    button.chat-search-chip:checked { background-color: #7C6FF0; color: #FFFFFF; }
    .chat-search-count { background-color: alpha(#7C6FF0, 0.12); color: #7C6FF0; border-radius: 10px;
                         padding: 2px 10px; font-weight: 700; font-size: 12px; }
    list.chat-search-results, list.chat-search-results row { background-color: transparent; }
    .chat-search-card { padding: 12px; margin: 5px 12px; border-radius: 18px; background-color: #FFFFFF;
                        border: 1px solid #EDEAF6; }
    .chat-search-tile { border-radius: 14px; }
    .chat-search-text { font-size: 14.5px; font-weight: 600; color: #1A1430; }
  )css");
}

}  // namespace

ChatSearchScreen::ChatSearchScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      conversationId_(page.arg),
      hungarian_(AppLocalizations::of().isHungarian()),
      scope_(appProviderContainer()) {
  set_name("ChatSearchScreen");
  addClass(*this, "app-page");
  ensureStyles();
  const bool hu = hungarian_;

  addClass(header_, "app-bar");
  addClass(header_, "chat-search-bar");
  back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  addClass(back_, "chat-search-round");
  back_.signal_clicked().connect([] { popAppRoute(appNavigator()); });
  header_.pack_start(back_, Gtk::PACK_SHRINK);
  query_.set_placeholder_text(chatScreenText(ChatScreenText::searchHint, hu));
  query_.set_icon_tooltip_text(chatScreenText(ChatScreenText::selectionDelete, hu), Gtk::ENTRY_ICON_SECONDARY);
  addClass(query_, "chat-search-field");
  prepareEditableField(query_);
  // Every change redraws: the clear button and the highlights follow the field, not the search.
  query_.signal_changed().connect([this] {
    // A field holding only blanks counts as empty and shows no clear icon.
    const bool any = !trimmedText(query_.get_text()).empty();
    query_.set_icon_from_icon_name(any ? "edit-clear-symbolic" : "", Gtk::ENTRY_ICON_SECONDARY);
    rebuildCards();
  });
  // The icon position can be ignored because only the secondary icon is ever set on this field.
  query_.signal_icon_release().connect([this](Gtk::EntryIconPosition, const GdkEventButton*) { clearQuery(); });
  query_.signal_activate().connect([this] { search(); });
  header_.pack_start(query_, Gtk::PACK_EXPAND_WIDGET);
  search_.set_image_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_BUTTON);
  addClass(search_, "chat-search-go");
  search_.signal_clicked().connect([this] { search(); });
  header_.pack_start(search_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  chipRow_.set_margin_start(12);
  chipRow_.set_margin_end(12);
  chipRow_.set_margin_top(8);
  chipRow_.set_margin_bottom(8);
  for (const auto f : kFilters) {
    auto& chip = chips_[static_cast<int>(f)];
    chip.set_label(chatSearchFilterLabel(f, hu));
    chip.set_always_show_image(true);
    addClass(chip, "chat-search-chip");
    chip.signal_toggled().connect([this, f] {
      // The toggled signal also fires when restyleChips() calls set_active. Without this check a
      // restyle would run the handler again for chips that merely follow the new filter.
      if (restyling_) return;
      setFilter(f);
      restyleChips();  // a tap on the current chip leaves it on
    });
    chipRow_.pack_start(chip, Gtk::PACK_SHRINK);
  }
  restyleChips();
  pack_start(chipRow_, Gtk::PACK_SHRINK);

  auto* loader = Gtk::make_managed<Gtk::Spinner>();
  loader->set_size_request(36, 36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  loader->start();
  body_.add(*loader, "loader");
  body_.add(errorBox_, "error");
  body_.add(*Gtk::make_managed<EmptyState>("system-search-symbolic", chatScreenText(ChatScreenText::noSearchResults, hu)),
            "none");
  count_.set_halign(Gtk::ALIGN_START);
  count_.set_margin_start(14);
  addClass(count_, "chat-search-count");
  resultsBox_.pack_start(count_, Gtk::PACK_SHRINK);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  addClass(list_, "chat-search-results");
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    // Rows are appended one per message in the order of results_, so the row index is also the
    // message index. The std::any carries a copy of the Message, and the opener has to cast it
    // back to that same type.
    const auto index = static_cast<std::size_t>(row->get_index());
    if (index < results_.size()) appNavigator().pop(std::any(results_[index]));
  });
  scroll_.add(list_);
  resultsBox_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  body_.add(resultsBox_, "results");
  body_.add(*Gtk::make_managed<EmptyState>("system-search-symbolic", chatScreenText(ChatScreenText::searchHint, hu),
                                           std::string{}, "user-available-symbolic"),
            "start");
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  // Cards name their senders from the user list and follow its changes.
  scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuildCards(); });
  // Must come before showBody(): a GTK stack does not switch to a child that is itself still
  // hidden.
  show_all();
  showBody();
  // The field takes the focus once the page is on screen (before that there is no window to hold it).
  signal_map().connect([this] {
    query_.grab_focus();
    justMapped_ = true;
    // Clears the flag on the next idle turn, so only a focus move that belongs to the mapping is
    // caught by on_focus(). track_obj drops the callback if the page is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { justMapped_ = false; }, *this));
  });
}

ChatSearchScreen::~ChatSearchScreen() = default;

// A page stack that switches away from a focused page maps this page (the field takes the
// focus) and then moves the focus on into it as a Tab would, which would leave the field for
// the next button: in the turn of the map, the field keeps it.
bool ChatSearchScreen::on_focus(Gtk::DirectionType direction) {
  if (justMapped_ && query_.is_sensitive()) {
    // Used up at once, so the next Tab moves on from the field as usual.
    justMapped_ = false;
    query_.grab_focus();
    return true;
  }
  return Gtk::Box::on_focus(direction);
}

// Makes independent toggle buttons behave as a single choice. filter_ decides, and every chip is
// set from it, which also turns the current chip back on after a tap has switched it off.
void ChatSearchScreen::restyleChips() {
  restyling_ = true;
  for (const auto f : kFilters) {
    auto& chip = chips_[static_cast<int>(f)];
    const bool on = f == filter_;
    chip.set_active(on);
    chip.set_image_from_icon_name(on ? "object-select-symbolic" : chipIcon(f), Gtk::ICON_SIZE_BUTTON);
  }
  restyling_ = false;
}

void ChatSearchScreen::setFilter(ChatSearchFilter f) {
  if (f == filter_) return;
  filter_ = f;
  restyleChips();
  // On a fresh page with an empty field a chip only changes the filter. Once a search has run, or
  // text is waiting in the field, the new filter is searched right away.
  if (searched_ || !trimmedText(query_.get_text()).empty()) search();
}

void ChatSearchScreen::clearQuery() {
  query_.set_text("");
  results_.clear();
  errorText_.clear();
  searched_ = false;
  // set_text above may already have redrawn the cards through the changed handler, but with the
  // old results_ still in place; this second pass removes them.
  rebuildCards();
  showBody();
  query_.grab_focus();
}

void ChatSearchScreen::search() {
  // showBody() tests loading_ first, so the previous results may stay in results_ behind the
  // spinner until the new outcome arrives.
  loading_ = true;
  errorText_.clear();
  searched_ = true;
  showBody();
  // Overlapping searches: only the latest one's outcome is shown.
  tasks_.spawn(runSearch(++serial_, filter_, query_.get_text()));
}

// The filter and the query are taken by value: they live in the coroutine's frame, and typing or
// changing chips during the wait does not alter a running search.
platform::Task<void> ChatSearchScreen::runSearch(int serial, ChatSearchFilter filter, std::string query) {
  std::vector<Message> found;
  std::string error;
  try {
    auto searching = runChatSearch(scope_.container(), conversationId_, filter, std::move(query));
    found = co_await std::move(searching);
  } catch (const std::exception& e) {
    error = apiErrorMessage(e);
  }
  // Tested before any member is written. If search 1 ends while search 2 is running, 1 differs
  // from serial_ and leaves everything alone, including loading_, so the spinner stays for search
  // 2.
  if (serial != serial_) co_return;
  loading_ = false;
  // A failure leaves the earlier results_ in place; showBody() checks the error before the
  // results, so they are not seen with it.
  if (error.empty())
    results_ = std::move(found);
  else
    errorText_ = error;
  rebuildCards();
  showBody();
}

// The order of the tests is the priority: loading, error, no results, results, start. searched_ is
// what separates an empty outcome from a page where no search has been made.
void ChatSearchScreen::showBody() {
  if (loading_) {
    body_.set_visible_child("loader");
  } else if (!errorText_.empty()) {
    // The error view is made anew each time because its text is given at creation. The new child
    // starts hidden, hence show_all() before the switch.
    discardChildren(errorBox_);
    auto* state = Gtk::make_managed<EmptyState>("network-offline-symbolic", errorText_);
    errorBox_.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    errorBox_.show_all();
    body_.set_visible_child("error");
  } else if (searched_ && results_.empty()) {
    body_.set_visible_child("none");
  } else if (searched_) {
    body_.set_visible_child("results");
  } else {
    body_.set_visible_child("start");
  }
}

// Name shown above a result, with *own telling whether the signed-in user wrote it. own must not
// be null, as it is written on every path. A blank own name falls back to "You" or "Te", while an
// unknown sender gives an empty string and the card then has no name line.
std::string ChatSearchScreen::senderLine(const Message& m, bool* own) const {
  *own = false;
  if (m.senderId.empty()) return {};
  auto& c = scope_.container();
  const auto& session = c.read(sessionProvider);
  if (session.me && session.me->id == m.senderId) {
    *own = true;
    const auto name = trimmedText(session.me->displayName);
    return name.empty() ? std::string(hungarian_ ? "Te" : "You") : name;
  }
  const auto user = c.read(userByIdProvider(m.senderId));
  return user ? trimmedText(user->displayName) : std::string{};
}

// Returns the label's text with its highlight markup still in it, or an empty string for an index
// past the last card.
std::string ChatSearchScreen::cardMarkup(std::size_t index) const {
  return index < cardTexts_.size() ? std::string(cardTexts_[index]->get_label()) : std::string{};
}

// Throws away all rows and builds them again from results_ and the field's current text. It runs
// on each edit, on user list changes and after a search, so nothing may be stored in a row that
// has to survive typing. It does not choose the visible view; callers that change the search state
// call showBody() as well.
void ChatSearchScreen::rebuildCards() {
  count_.set_text(std::to_string(results_.size()));
  discardChildren(list_);
  // Holds bare pointers to labels inside the rows, so it has to be emptied together with the list.
  cardTexts_.clear();
  const std::string field = query_.get_text();
  const std::string locale = hungarian_ ? "hu" : "en";
  for (const auto& m : results_) {
    const auto meta = searchResultMeta(m, hungarian_);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    addClass(*card, "chat-search-card");
    auto* tile = Gtk::make_managed<Gtk::Image>();
    tile->set_from_icon_name(kindIcon(meta.kind), Gtk::ICON_SIZE_LARGE_TOOLBAR);
    tile->set_size_request(44, 44);
    tile->set_valign(Gtk::ALIGN_START);
    tile->override_color(Gdk::RGBA(cssHex(meta.iconRgb)));
    tile->override_background_color(Gdk::RGBA(cssHex(meta.tileRgb)));
    addClass(*tile, "chat-search-tile");
    card->pack_start(*tile, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    bool own = false;
    const auto sender = senderLine(m, &own);
    if (!sender.empty()) {
      auto* who = Gtk::make_managed<Gtk::Label>();
      // The name goes into markup, so it is escaped: a plain ampersand in a display name would
      // otherwise make the markup invalid.
      who->set_markup("<span weight='bold' foreground='" + std::string(own ? "#2C6BED" : "#7C6FF0BF") + "'>" +
                      Glib::Markup::escape_text(sender) + "</span>");
      who->set_xalign(0);
      who->set_ellipsize(Pango::ELLIPSIZE_END);
      texts->pack_start(*who, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_markup(highlightedMarkup(searchResultLabel(m, hungarian_), field));
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The limit of two lines takes effect only with wrapping and ellipsizing both on, so these
    // settings belong together.
    text->set_lines(2);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    addClass(*text, "chat-search-text");
    cardTexts_.push_back(text);
    texts->pack_start(*text, Gtk::PACK_SHRINK);

    auto* when = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* clock = Gtk::make_managed<Gtk::Image>();
    clock->set_from_icon_name("document-open-recent-symbolic", Gtk::ICON_SIZE_MENU);
    when->pack_start(*clock, Gtk::PACK_SHRINK);
    auto* time = Gtk::make_managed<Gtk::Label>(formatDatePattern(m.createdAt, "yMMMd", locale) + " " +
                                               formatDatePattern(m.createdAt, "Hm", locale));
    time->set_ellipsize(Pango::ELLIPSIZE_END);
    addClass(*time, "dim-label");
    when->pack_start(*time, Gtk::PACK_SHRINK);
    // The badge is optional and takes its colours from the same meta as the tile, which keeps the
    // two matched for each kind of result.
    if (meta.badge) {
      auto* badge = Gtk::make_managed<Gtk::Label>();
      badge->set_markup("<span size='small' weight='bold' foreground='" + cssHex(meta.iconRgb) + "' background='" +
                        cssHex(meta.tileRgb) + "'> " + Glib::Markup::escape_text(*meta.badge) + " </span>");
      when->pack_end(*badge, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*when, Gtk::PACK_SHRINK);
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    card->pack_end(*chevron, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->add(*card);
    list_.append(*row);
  }
  // New GTK widgets start hidden, and the page's own show_all() ran before these rows existed, so
  // each rebuild has to show them itself.
  list_.show_all();
}

}  // namespace vantrel
