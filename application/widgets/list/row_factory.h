#pragma once
// What a `RecyclingListView` asks of its caller about rows: which kind of widget a key needs,
// how to make one, how to show a key in it, and how tall it probably is before it is measured.
#include <string>

#include <gtkmm/widget.h>

namespace vantrel {

class RowFactory {
 public:
  virtual ~RowFactory() = default;
  // Rows are recycled only between keys of one kind.
  virtual int kindOf(const std::string& /*key*/) const { return 0; }
  // A new, unbound row of `kind`, made with Gtk::make_managed: the list parents it and destroys
  // it with itself.
  virtual Gtk::Widget* create(int kind) = 0;
  // Shows `key` in `row` (a row of the key's kind, new or last bound to another key).
  virtual void bind(Gtk::Widget& row, const std::string& key) = 0;
  // `row` leaves the list's window of realised rows; drop what bind attached to it.
  virtual void unbind(Gtk::Widget& /*row*/, const std::string& /*key*/) {}
  // The row's height until it has been measured at the list's width.
  virtual double estimateHeight(const std::string& key) const = 0;
  // Whether binding a shown row of `kind` again queues the paint of what it changes by itself
  // (its labels take new text only when it differs, its pictures repaint when their look
  // changes), so the list need not paint the whole row again.
  virtual bool rebindPaintsItsChanges(int /*kind*/) const { return false; }
};

}  // namespace vantrel
