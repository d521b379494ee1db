#pragma once
// The blocks of the update screen: the info card (icon, caption, value, detail, buttons on the
// right, an optional element across the bottom), the changelog card, and the received/total
// byte figure that the home card shares.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

namespace vantrel {

// "  12.00 MB /   50.00 MB": both sizes in fixed-width monospace slots so the figure keeps its
// width while the numbers change.
class DownloadByteSizePair : public Gtk::Box {
 public:
  DownloadByteSizePair(std::int64_t received, std::int64_t total, const char* styleClass = nullptr);
  void set(std::int64_t received, std::int64_t total);
  std::string text() const;

 private:
  Gtk::Label received_, slash_{" / "}, total_;
};

class AppUpdateInfoCard : public Gtk::Box {
 public:
  // `icon` empty: no icon tile. The pastel key is "AppUpdate_" + caption unless given.
  AppUpdateInfoCard(const std::string& icon, const std::string& caption, const std::string& value,
                    const std::optional<std::string>& detail = std::nullopt, const std::string& pastelKey = {});
  // Managed widgets.
  void addButton(Gtk::Widget& button);
  void setDetailWidget(Gtk::Widget& detail);
  void setBottom(Gtk::Widget& bottom);
  void setTrailing(Gtk::Widget& trailing);
  void markError();
  Gtk::Label& value() { return value_; }
  Gtk::Label& detail() { return detail_; }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box buttons_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label caption_, value_, detail_;
};

// The change lines grouped under their headings; a collapsible card opens and closes from its
// header, sliding over 220 ms.
class ChangelogCard : public Gtk::Box {
 public:
  ChangelogCard(const std::string& title, const std::vector<std::string>& lines, bool collapsible, bool expanded);
  bool expanded() const { return revealer_.get_reveal_child(); }
  void toggle();
  Gtk::Button& header() { return header_; }

 private:
  Gtk::Button header_;
  Gtk::Revealer revealer_;
  Gtk::Image* chevron_ = nullptr;
  bool collapsible_;
};

// Buttons in the screen's looks (managed).
Gtk::Button* appUpdateFilledButton(const std::string& label, const char* name);
Gtk::Button* appUpdateTextButton(const std::string& label, const char* name);
Gtk::Button* appUpdateOutlinedButton(const std::string& label, const char* name);

void ensureAppUpdateStyles();

}  // namespace vantrel
