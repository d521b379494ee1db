/*
 * Builds the labels, chips, tiles and texts that the feedback pages share, together with the CSS
 * behind them. The helpers only attach class names, so installFeedbackStyles() has to run for
 * their looks to appear. The widgets returned are managed and belong to the container they are put
 * in. The language is a flag read while building, so a label already made keeps its wording.
 */
#include "application/screens/feedback/feedback_widgets.h"

#include <gtkmm/image.h>

#include "application/core/shell/time_format.h"
#include "application/core/transport/app_version.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {
std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Once a first non-blank character is found, a last one exists too. For "  ab " the first is at 2
// and the last at 3, so 3 - 2 + 1 = 2 characters are kept.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

Gtk::Label* chip(const std::string& text, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class("fb-chip");
  l->get_style_context()->add_class(cls);
  // Without this the chip's coloured background could stretch over the whole width its container
  // offers.
  l->set_halign(Gtk::ALIGN_START);
  return l;
}

// The label is coloured through its parent: the style sheet matches .fb-kind-label inside a
// selected tile, so setKind() need only change the button's class.
Gtk::Widget* tileFace(const char* icon, const std::string& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* square = Gtk::make_managed<Gtk::Image>(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  square->get_style_context()->add_class("fb-kind-icon");
  square->set_size_request(40, 40);
  square->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*square, Gtk::PACK_SHRINK);
  auto* l = Gtk::make_managed<Gtk::Label>(label);
  l->get_style_context()->add_class("fb-kind-label");
  box->pack_start(*l, Gtk::PACK_SHRINK);
  return box;
}
}  // namespace

// The selectors match the class names in the widget code by text alone, so renaming a class means
// changing both sides.
void installFeedbackStyles() {
  installStyleSheetOnce(R"css(
    .fb-card { background-color: @theme_base_color; border-radius: 20px; border: 1px solid alpha(#7C6FF0, 0.18); padding: 12px; }
    .fb-section { font-size: 11px; font-weight: 700; letter-spacing: 1.1px; color: alpha(#7C6FF0, 0.85); }
    .fb-chip { border-radius: 8px; padding: 2px 8px; font-size: 11px; font-weight: 700; }
    .fb-open { background-color: alpha(#FF9F0A, 0.18); color: #B86E00; }
    .fb-resolved { background-color: alpha(#34C759, 0.18); color: #1E8E3E; }
    .fb-bug { background-color: alpha(#FF6B35, 0.18); color: #C2410C; }
    .fb-feature { background-color: alpha(#7C6FF0, 0.18); color: #6D5FE0; }
    .fb-tile { background-image: none; background-color: @theme_base_color; border-radius: 16px;
               border: 1px solid alpha(@theme_fg_color, 0.12); padding: 12px; }
    .fb-tile .fb-kind-label { color: alpha(@theme_fg_color, 0.6); font-weight: 600; }
    .fb-tile.selected-bug { border: 1.6px solid #FF6B35; background-color: alpha(#FF6B35, 0.10); }
    .fb-tile.selected-bug .fb-kind-label { color: #FF6B35; }
    .fb-tile.selected-feature { border: 1.6px solid #7C6FF0; background-color: alpha(#7C6FF0, 0.10); }
    .fb-tile.selected-feature .fb-kind-label { color: #7C6FF0; }
    .fb-ticket { background-color: @theme_base_color; border-radius: 18px; border: 1px solid alpha(@theme_fg_color, 0.10); padding: 12px 14px; }
    .fb-ticket.resolved { background-color: alpha(#34C759, 0.08); border: 1px solid alpha(#34C759, 0.35); }
    .fb-ticket-title { font-size: 15px; font-weight: 600; }
    .fb-muted { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }
    .fb-resolved-line { font-size: 12px; color: #1E8E3E; font-weight: 600; }
    .fb-title { font-size: 20px; font-weight: 800; }
    .fb-primary { background-image: none; background-color: #7C6FF0; color: #FFFFFF; border: none; border-radius: 14px;
                  font-weight: 700; min-height: 52px; }
    .fb-primary:disabled { background-color: alpha(#7C6FF0, 0.4); }
    .fb-danger { color: #D32F2F; }
  )css");
}

// A summary of "  Login fails " shows as "Login fails"; one that is absent or only spaces falls
// back to the list title.
std::string feedbackDisplayTitle(const FeedbackTicket& t) {
  const std::string s = t.summary ? trimmed(*t.summary) : std::string();
  return s.empty() ? t.listTitle() : s;
}

std::string feedbackTime(Timestamp t, bool hu, bool withYear) {
  const std::string loc = hu ? "hu" : "en";
  // Only the form with the year differs in pattern by language: English spells out its order, as
  // in "Jan 31, 2026 08:15", and Hungarian puts the year first.
  const std::string day = withYear ? (hu ? formatDatePattern(t, "yMMMd", loc) : formatDatePattern(t, "MMM d, y", loc))
                                   : formatDatePattern(t, "MMM d", loc);
  return day + " " + formatDatePattern(t, "Hm", loc);
}

std::string feedbackResolvedLine(const FeedbackTicket& t, bool hu) {
  // The status is tested first, so an open ticket gets no line even if it carries a version. The
  // optional is checked before it is dereferenced, and a blank version counts as none.
  if (t.isOpen() || !t.resolvedBuildVersion || trimmed(*t.resolvedBuildVersion).empty()) return {};
  return tr(hu, "Resolved in version: ", "Megoldva ebben a verzióban: ") + formatResolvedVersionLabel(*t.resolvedBuildVersion);
}

Gtk::Label* feedbackSectionLabel(const std::string& text) {
  // g_utf8_strup also raises accented letters, which a bytewise toupper would miss. It returns a
  // new buffer, freed once the label has its own copy.
  gchar* up = g_utf8_strup(text.c_str(), -1);
  auto* l = Gtk::make_managed<Gtk::Label>(up);
  g_free(up);
  l->get_style_context()->add_class("fb-section");
  l->set_xalign(0);
  return l;
}

Gtk::Label* feedbackStatusChip(bool open, bool hu) {
  return open ? chip(tr(hu, "Open", "Nyitott"), "fb-open") : chip(tr(hu, "Resolved", "Megoldva"), "fb-resolved");
}

Gtk::Label* feedbackKindChip(bool bug, bool hu) {
  return bug ? chip(tr(hu, "Bug", "Hiba"), "fb-bug") : chip(tr(hu, "Feature request", "Funkciókérés"), "fb-feature");
}

// A click only reports the kind and does not mark the tile; the owner calls setKind() to show the
// choice. Each handler keeps its own copy of onPick, which must not be empty, as it is called
// unchecked.
FeedbackKindPicker::FeedbackKindPicker(bool hu, std::function<void(const std::string&)> onPick)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
  // Both tiles get equal width although "Feature request" is much longer than "Bug".
  set_homogeneous(true);
  bug_.add(*tileFace("dialog-warning-symbolic", tr(hu, "Bug", "Hiba")));
  feature_.add(*tileFace("dialog-information-symbolic", tr(hu, "Feature request", "Funkciókérés")));
  for (auto* b : {&bug_, &feature_}) b->get_style_context()->add_class("fb-tile");
  bug_.set_name("fb-kind-bug");
  feature_.set_name("fb-kind-feature");
  bug_.signal_clicked().connect([onPick] { onPick("bug"); });
  feature_.signal_clicked().connect([onPick] { onPick("feature"); });
  pack_start(bug_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(feature_, Gtk::PACK_EXPAND_WIDGET);
}

// Both marks are cleared first, so at most one tile is selected, and an unknown kind selects
// neither. It does not call onPick, so it can be used from inside that callback without looping.
void FeedbackKindPicker::setKind(const std::string& kind) {
  auto b = bug_.get_style_context(), f = feature_.get_style_context();
  b->remove_class("selected-bug");
  f->remove_class("selected-feature");
  if (kind == "bug") b->add_class("selected-bug");
  if (kind == "feature") f->add_class("selected-feature");
}

}  // namespace vantrel
