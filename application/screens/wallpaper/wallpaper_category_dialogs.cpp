/*
 * Builds the contents of two dialogs as coroutines and turns the way each one is closed into an
 * optional string. A row, button or Enter key calls closeAppDialog with a std::string; the
 * coroutine waiting on showAppDialog then wakes and reads that value back out of a std::any.
 * Cancel closes without a value, which comes out as nullopt. The helpers in the anonymous
 * namespace supply the styles, thumbnails and rows, and the name filter runs on each edit of the
 * entry. The widgets are managed, so their parent containers own them.
 */
#include "application/screens/wallpaper/wallpaper_category_dialogs.h"

#include <algorithm>
#include <any>
#include <memory>
#include <utility>

#include <glibmm/main.h>

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

// The language is looked up on each call, so a dialog takes its wording at the moment it is built.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

// The class names here have to match those added in pickRow and the picker. There are five tints,
// tint0 to tint4, and the picker's modulo 5 depends on that count.
void ensureDialogStyles() {
  installStyleSheetOnce(R"css(
    button.wallpaper-pick-row { border-radius: 14px; padding: 8px 10px; background-image: none; border: none; box-shadow: none; }
    button.wallpaper-pick-row.tint0 { background-color: #EDE9FF; }
    button.wallpaper-pick-row.tint1 { background-color: #E6F7F2; }
    button.wallpaper-pick-row.tint2 { background-color: #FDEAF2; }
    button.wallpaper-pick-row.tint3 { background-color: #FFF3E0; }
    button.wallpaper-pick-row.tint4 { background-color: #E8F2FE; }
    button.wallpaper-pick-row.new { background-color: #FFFFFF; border: 1px solid alpha(#5CCBB4, 0.5); }
    button.wallpaper-pick-row:disabled { opacity: 0.55; }
    .wallpaper-pick-name { font-weight: 600; color: #1C1B29; }
    .wallpaper-pick-subtitle { font-size: 11px; color: #6B6390; }
    button.wallpaper-pick-row:disabled .wallpaper-pick-subtitle { color: #B08A8A; }
  )css");
}

// A 52 × 52 rounded picture of the category's first image, or a folder glyph.
class CategoryThumb : public Gtk::DrawingArea {
 public:
  // The picture is decoded once, here, at 104 px wide, twice the side of the widget, and the draw
  // handler only scales it. The handler captures this, which is fine because the signal belongs to
  // the same widget.
  explicit CategoryThumb(const std::optional<std::string>& path) {
    set_size_request(52, 52);
    if (path) {
      try {
        pixbuf_ = platform::image::pictureFromFile(*path, 104, -1);
      } catch (const Glib::Error&) {
        // A file that can't be read or decoded is not an error for the dialog: the empty pixbuf
        // sends drawing to the folder glyph, the same as having no path.
        pixbuf_.reset();
      }
    }
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      const double w = get_allocated_width(), h = get_allocated_height();
      roundedRectPath(cr, 0, 0, w, h, 12);
      cr->clip();
      if (pixbuf_) {
        // The larger ratio fills the square and the excess is cut evenly by the clip. A 104 × 208
        // picture in 52 × 52 gives max(0.5, 0.25) = 0.5, so it is drawn 52 × 104 and shifted up by
        // 26.
        const double s = std::max(w / pixbuf_->get_width(), h / pixbuf_->get_height());
        cr->translate((w - pixbuf_->get_width() * s) / 2, (h - pixbuf_->get_height() * s) / 2);
        cr->scale(s, s);
        Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
        cr->paint();
      } else {
        setSource(cr, rgba(0xFFDAD5FA));
        cr->paint();
        paintIcon(cr, "folder-symbolic", 22, w / 2, h / 2, rgba(0xFF7C6FF0));
      }
      return true;
    });
  }

 private:
  Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
};

// Lays out one row: leading widget, name over an optional subtitle, then an optional arrow. Only a
// reference to the leading widget is taken, so callers pass a managed one that the row can own. An
// empty subtitle adds no label, which leaves the name centred alone.
Gtk::Button* pickRow(Gtk::Widget& leading, const std::string& name, const std::string& subtitle, bool chevron) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->get_style_context()->add_class("wallpaper-pick-row");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->pack_start(leading, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>(name);
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->get_style_context()->add_class("wallpaper-pick-name");
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  if (!subtitle.empty()) {
    auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
    sub->set_xalign(0);
    sub->set_ellipsize(Pango::ELLIPSIZE_END);
    sub->get_style_context()->add_class("wallpaper-pick-subtitle");
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
  }
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (chevron) {
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
    row->pack_end(*arrow, Gtk::PACK_SHRINK);
  }
  button->add(*row);
  // The button's child is a box and not a plain label, so the name is given to assistive
  // technology explicitly.
  if (auto atk = button->get_accessible()) atk->set_name(name);
  return button;
}

// Compares plain ASCII ranges, so the answer does not change with the locale as isalnum's could.
// The unsigned parameter keeps bytes from 0x80 up out of the ranges.
bool allowedNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == ' ';
}

}  // namespace

// Hungarian keeps the noun in the singular after a number, so both of its counted forms end in the
// same word.
std::string wallpaperCategoryCountText(std::size_t n, bool hu) {
  if (n == 0) return hu ? "Üres" : "Empty";
  if (n == 1) return hu ? "1 háttérkép" : "1 wallpaper";
  return std::to_string(n) + (hu ? " háttérkép" : " wallpapers");
}

// Kept characters are one byte each, so the size check of 48 bytes is also 48 characters. "Cicák
// 2" becomes "Cick 2"; allowed characters after the 48th are dropped without notice. Spaces at the
// ends stay, since trimming waits for the submit.
std::string filterWallpaperCategoryName(const std::string& text) {
  std::string out;
  // Bytes of a multi-byte character are never allowed, so an accented letter drops whole.
  for (unsigned char c : text)
    if (allowedNameChar(c) && out.size() < 48) out.push_back(static_cast<char>(c));
  return out;
}

// The items and texts are taken by value, so they live in the coroutine frame while the dialog is
// open. Items keep the order they are given in, and the new category row always comes last.
platform::Task<std::optional<std::string>> showWallpaperCategoryPicker(Gtk::Widget* context,
                                                                       std::vector<WallpaperCategoryPickItem> items,
                                                                       std::string title, std::string subtitle) {
  ensureDialogStyles();
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  content->set_name("WallpaperCategoryPicker");
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    auto* thumb = Gtk::make_managed<CategoryThumb>(item.thumbPath);
    // The enabled flag drives both the arrow and the sensitivity, so a row that can't be chosen
    // has no arrow and emits no click.
    auto* row = pickRow(*thumb, item.name, item.subtitle, item.enabled);
    // Tints repeat by position: row 6 has index 5 and takes tint0 again.
    row->get_style_context()->add_class("tint" + std::to_string(i % 5));
    row->set_sensitive(item.enabled);
    // The handler holds its own copy of the id and does not refer back to the item.
    row->signal_clicked().connect([id = item.id] { closeAppDialog(id); });
    list->pack_start(*row, Gtk::PACK_SHRINK);
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The list asks for its natural height up to 360 px and scrolls beyond that, so a short list
  // leaves no blank space under it.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(360);
  scroller->add(*list);
  content->pack_start(*scroller, Gtk::PACK_SHRINK);
  auto* plus = Gtk::make_managed<Gtk::Image>();
  plus->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  plus->set_size_request(52, 40);
  auto* fresh = pickRow(*plus, tr("New category", "Új kategória"), {}, true);
  fresh->set_name("WallpaperNewCategoryRow");
  fresh->get_style_context()->add_class("new");
  fresh->set_margin_top(2);
  // The constant is wrapped in a std::string because the any_cast below matches the exact type,
  // and a bare const char* is a different one.
  fresh->signal_clicked().connect([] { closeAppDialog(std::string(kNewWallpaperCategoryChoice)); });
  // Packed outside the scroller, so this row stays in view however long the list is.
  content->pack_start(*fresh, Gtk::PACK_SHRINK);
  content->show_all();
  AppDialogSpec spec;
  spec.title = std::move(title);
  // A subtitle of nothing but blanks leaves the message unset.
  if (subtitle.find_first_not_of(" \t\n") != std::string::npos) spec.message = std::move(subtitle);
  spec.content = content;
  spec.iconName = "folder-pictures-symbolic";
  spec.accent = "#7C6FF0";
  spec.actions.push_back({tr("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  auto show = showAppDialog(context, std::move(spec), false);
  const std::any chosen = co_await std::move(show);
  // The pointer form of any_cast gives null for an empty or differently typed value instead of
  // throwing, so closing without an id ends as nullopt.
  if (const auto* id = std::any_cast<std::string>(&chosen)) co_return *id;
  co_return std::nullopt;
}

platform::Task<std::optional<std::string>> showWallpaperCategoryNameDialog(Gtk::Widget* context) {
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_name("WallpaperCategoryName");
  entry->set_placeholder_text(tr("e.g. kitten_face", "pl. kitten_face"));
  entry->set_max_length(48);
  entry->set_icon_from_icon_name("document-edit-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  // Calling set_text inside the handler emits changed again; this flag makes those nested calls
  // return at once. It is shared so that it lives as long as the handler that captures it.
  auto filtering = std::make_shared<bool>(false);
  entry->signal_changed().connect([entry, filtering] {
    if (*filtering) return;
    const std::string typed = entry->get_text();
    const std::string kept = filterWallpaperCategoryName(typed);
    // Stops here when nothing was filtered out, so ordinary typing never rewrites the text or
    // moves the cursor.
    if (kept == typed) return;
    *filtering = true;
    const int cursor = entry->get_position();
    entry->set_text(kept);
    // Replacing the text loses the cursor position, so it is put back, limited to the length of
    // the shorter text.
    entry->set_position(std::min<int>(cursor, static_cast<int>(Glib::ustring(kept).length())));
    *filtering = false;
  });
  // Used by both Enter and the Create button, so they trim and refuse alike. Only spaces need
  // trimming, as the filter lets no other blank through. "  kitten face " has b = 2 and e = 12, so
  // 11 characters, "kitten face", are passed on; inner spaces stay.
  auto submit = [entry] {
    std::string name = entry->get_text();
    const auto b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
    if (b == std::string::npos) return;  // blank: the dialog stays
    closeAppDialog(name.substr(b, e - b + 1));
  };
  entry->signal_activate().connect(submit);
  entry->show();
  // Asked at once and again after the first frame (the layer takes the focus when it opens).
  entry->signal_map().connect([entry] { entry->grab_focus(); });
  // Makes the second focus request happen once, on the first draw, and not on each redraw. It
  // waits for idle so that it runs after the frame, and a mem_fun slot is dropped with the entry
  // if the dialog is gone by then.
  auto drawn = std::make_shared<bool>(false);
  entry->signal_draw().connect(
      [entry, drawn](const Cairo::RefPtr<Cairo::Context>&) {
        if (!std::exchange(*drawn, true))
          Glib::signal_idle().connect_once(sigc::mem_fun(*entry, &Gtk::Widget::grab_focus));
        // Returning false lets the entry go on to draw itself; this handler is connected ahead of
        // the default one, and true would leave the field unpainted.
        return false;
      },
      false);
  AppDialogSpec spec;
  spec.title = tr("New category", "Új kategória");
  spec.content = entry;
  spec.iconName = "folder-new-symbolic";
  spec.accent = "#5CCBB4";
  spec.actions.push_back({tr("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({tr("Create", "Létrehozás"), submit, AppDialogActionStyle::primary});
  auto show = showAppDialog(context, std::move(spec), false);
  const std::any chosen = co_await std::move(show);
  if (const auto* name = std::any_cast<std::string>(&chosen)) co_return *name;
  co_return std::nullopt;
}

}  // namespace vantrel
