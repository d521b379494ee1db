#pragma once
// The quick look at a text attachment while a press is held on its row: a dimmed layer over the
// whole app with a dark card of the file's name and its first 8192 bytes. It asks for the file
// once it has shown its first frame and reads it on a worker; it closes when its owner drops it.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class AppLoader;

class TextFilePeek : public Gtk::EventBox {
 public:
  static constexpr std::size_t kPeekBytes = 8192;
  enum class State { loading, failed, binary, text };
  // `file` gives a readable local copy of the attachment (none: it cannot be had). The card is
  // sized to `screenWidth` x `screenHeight`.
  TextFilePeek(MediaInfo media, std::function<platform::Task<std::optional<std::string>>()> file, int screenWidth,
               int screenHeight);
  ~TextFilePeek() override;
  State state() const { return state_; }
  // The body's text as shown ("(empty file)", the failure line, or the file's start).
  std::string bodyText() const;
  std::string title() const { return title_.get_text(); }

 protected:
  void on_map() override;

 private:
  platform::Task<void> load();
  void show(State state, const std::string& text, bool monospace);

  MediaInfo media_;
  std::function<platform::Task<std::optional<std::string>>()> file_;
  State state_ = State::loading;
  bool started_ = false;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Image icon_;
  Gtk::Label title_;
  AppLoader* loader_ = nullptr;
  Gtk::ScrolledWindow scroll_;
  Gtk::Label body_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
