#pragma once
// One web app's square icon at any size: the uploaded picture (covering the square, rounded
// corners of 0.24 x size), or the composed icon (a shade's white-to-tint gradient with a
// pictogram or one to four letters). A picture that cannot be loaded falls back to the composed
// icon; nothing is drawn while it loads.
#include <optional>
#include <string>

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "application/models/web_apps/web_app_records.h"
#include "platform/async/cancellation.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

// The theme's symbolic icon standing for a Material glyph name.
const char* webAppGlyphIconName(const std::string& glyph);

// Paints the composed icon into the s x s square at the origin (no shadow outside it is clipped).
void paintComposedWebAppIcon(const Cairo::RefPtr<Cairo::Context>& cr, const WebAppEntry& entry, double size);
void paintWebAppShadeTile(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius,
                          unsigned ink, unsigned tint, double borderWidth, double borderAlpha);
void paintWebAppGlyph(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& glyph, double cx, double cy,
                      double px, unsigned ink);

class WebAppIcon : public Gtk::DrawingArea {
 public:
  WebAppIcon(WebAppEntry entry, int size);
  ~WebAppIcon() override;
  void setEntry(WebAppEntry entry);
  void setSize(int size);
  const WebAppEntry& entry() const { return entry_; }
  // What is drawn now (tests): "picture", "letters" or "pictogram", and its colours.
  std::string kind() const;
  unsigned inkShown() const;
  bool pictureShown() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  platform::Task<void> fetch(std::string url, int generation);
  WebAppEntry entry_;
  int size_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool pictureFailed_ = false;
  int generation_ = 0;
  platform::CancellationSource fetching_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
