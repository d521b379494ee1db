#pragma once
// Rows for the recycling list's tests: plain text rows of a few lengths, with day chips between.
#include <gtkmm.h>

#include <map>
#include <string>
#include <vector>

#include "application/widgets/list/row_factory.h"

namespace listtest {

constexpr int kText = 0;
constexpr int kDay = 1;

// Plain text rows of a few lengths, with a day chip row every 25 keys ("day:N").
class TextRows : public vantrel::RowFactory {
 public:
  int kindOf(const std::string& key) const override { return key.rfind("day:", 0) == 0 ? kDay : kText; }
  Gtk::Widget* create(int kind) override {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_margin_top(6);
    label->set_margin_bottom(6);
    label->set_margin_start(16);
    label->set_margin_end(16);
    if (kind == kDay) {
      label->set_xalign(0.5);
      label->get_style_context()->add_class("dim-label");
    } else {
      label->set_xalign(0);
    }
    label->set_name(kind == kDay ? "day" : "text");
    ++created[kind];
    return label;
  }
  void bind(Gtk::Widget& row, const std::string& key) override {
    ++binds[key];
    auto& label = static_cast<Gtk::Label&>(row);
    const std::string text = textOf(key);
    if (key == highlighted) {
      label.set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    } else {
      label.set_text(text);
    }
  }
  double estimateHeight(const std::string& key) const override { return kindOf(key) == kDay ? 30 : 48; }

  std::string textOf(const std::string& key) const {
    if (auto it = overrides.find(key); it != overrides.end()) return it->second;
    if (kindOf(key) == kDay) return "Day " + key.substr(4);
    const int n = std::stoi(key.substr(1));
    std::string text = "Message " + std::to_string(n);
    for (int i = 0; i < n % 4; ++i) text += " — a longer line of words that wraps once the row is narrow enough";
    return text;
  }

  std::map<std::string, int> binds;
  std::map<int, int> created;
  std::map<std::string, std::string> overrides;
  std::string highlighted;
};

// Newest first: m0 is the newest message, with a day row after every 25 messages.
inline std::vector<std::string> messageKeys(int from, int to) {
  std::vector<std::string> keys;
  for (int i = from; i < to; ++i) {
    keys.push_back("m" + std::to_string(i));
    if (i % 25 == 24) keys.push_back("day:" + std::to_string(i / 25));
  }
  return keys;
}

}  // namespace listtest
