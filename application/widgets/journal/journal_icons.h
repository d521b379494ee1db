#pragma once
// The themed icons of the ticket categories, and the journal screens' own colours.
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include <cstdio>
#include <map>
#include <string>

#include "application/models/journal/journal_models.h"

namespace vantrel {

inline const char* ticketCategoryIcon(TicketCategory category) {
  switch (category) {
    case TicketCategory::flight: return "airplane-mode-symbolic";
    case TicketCategory::ferry: return "find-location-symbolic";
    case TicketCategory::train: return "emoji-travel-symbolic";
    case TicketCategory::other: return "emblem-documents-symbolic";
  }
  return "emblem-documents-symbolic";
}

// "#RRGGBB" of an ARGB colour.
inline std::string journalCssColour(uint32_t argb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFFu);
  return buf;
}

// Styles one widget on its own (its tint, its category's colours); a later call replaces the
// earlier style instead of adding to it.
inline void paintJournalWidget(Gtk::Widget& w, const std::string& css) {
  static const char* kKey = "vantrel-journal-css";
  auto ctx = w.get_style_context();
  auto* old = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(w.gobj()), kKey));
  if (old) gtk_style_context_remove_provider(ctx->gobj(), GTK_STYLE_PROVIDER(old));
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("* { " + css + " }");
  ctx->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  g_object_set_data_full(G_OBJECT(w.gobj()), kKey, g_object_ref(provider->gobj()), g_object_unref);
}

// Styles a widget of a long list (the journal's tiles and row squares) through a class of one
// screen-wide sheet per distinct style. Every widget with a provider of its own holds a handler on
// the screen's shared style cascade, and tearing down thousands of them searches that cascade's
// handler list once each. A later call replaces the earlier class (a recycled tile shows
// another item).
inline void paintJournalListWidget(Gtk::Widget& w, const std::string& css) {
  static std::map<std::string, std::string> classes;
  auto [it, added] = classes.try_emplace(css, "journal-painted-" + std::to_string(classes.size()));
  if (added) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("." + it->second + " { " + css + " }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  auto ctx = w.get_style_context();
  if (ctx->has_class(it->second)) return;
  for (const auto& c : ctx->list_classes())
    if (c.raw().rfind("journal-painted-", 0) == 0) ctx->remove_class(c);
  ctx->add_class(it->second);
}

}  // namespace vantrel
