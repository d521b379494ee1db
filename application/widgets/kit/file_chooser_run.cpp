/*
 * Turns the response signal of a native file chooser into a value a coroutine can await. Both
 * functions attach the chooser to the context's window, connect the handler, show the chooser and
 * then suspend until the handler completes the shared completer with what was picked.
 */
#include "application/widgets/kit/file_chooser_run.h"

#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <memory>

#include "platform/async/completer.h"

namespace vantrel {

platform::Task<std::optional<std::string>> runFileChooser(Glib::RefPtr<Gtk::FileChooserNative> chooser,
                                                          Gtk::Widget* context) {
  // A context outside any window has a toplevel that is no Gtk::Window, so the cast gives null and
  // the chooser opens without a parent.
  if (auto* w = context ? dynamic_cast<Gtk::Window*>(context->get_toplevel()) : nullptr) chooser->set_transient_for(*w);
  auto done = std::make_shared<platform::Completer<std::optional<std::string>>>();
  auto task = done->task();
  auto* raw = chooser.get();  // this frame keeps the chooser until it answered
  // The handler takes a raw pointer because a RefPtr stored in the chooser's own signal would keep
  // the chooser alive through itself.
  chooser->signal_response().connect([raw, done](int response) {
    std::optional<std::string> path;
    // A file without a local path gives an empty name, which counts as no pick.
    if (response == Gtk::RESPONSE_ACCEPT && !raw->get_filename().empty()) path = raw->get_filename();
    done->complete(std::move(path));
  });
  chooser->show();
  co_return co_await std::move(task);
}

platform::Task<std::vector<std::string>> runFileChooserForMany(Glib::RefPtr<Gtk::FileChooserNative> chooser,
                                                               Gtk::Widget* context) {
  if (auto* w = context ? dynamic_cast<Gtk::Window*>(context->get_toplevel()) : nullptr) chooser->set_transient_for(*w);
  chooser->set_select_multiple(true);
  auto done = std::make_shared<platform::Completer<std::vector<std::string>>>();
  auto task = done->task();
  auto* raw = chooser.get();  // this frame keeps the chooser until it answered
  chooser->signal_response().connect([raw, done](int response) {
    std::vector<std::string> paths;
    // Any other response leaves the list empty but still completes the task, so the caller never
    // waits on a cancelled chooser.
    if (response == Gtk::RESPONSE_ACCEPT)
      for (const auto& f : raw->get_filenames())
        if (!f.empty()) paths.push_back(f);
    done->complete(std::move(paths));
  });
  chooser->show();
  co_return co_await std::move(task);
}

}  // namespace vantrel
