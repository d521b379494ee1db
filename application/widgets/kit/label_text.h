#pragma once
// GTK lays a label out again on every set_text, even of the text it already shows; rows bound
// again for each new message mostly keep their texts.
#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include <string>

namespace vantrel {

inline void setLabelTextIfChanged(Gtk::Label& label, const std::string& text) {
  if (text != gtk_label_get_text(label.gobj())) label.set_text(text);
}

}  // namespace vantrel
