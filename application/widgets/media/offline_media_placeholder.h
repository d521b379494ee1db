#pragma once
// The tile shown for media that is loading (a spinner) or not available (the kind's icon), of a
// given size and corner radius, on the theme's highest surface with a faint violet border. Video
// tiles that are not compact are dark violet-grey with a large play circle; compact ones use
// smaller icons and spinners; a sticker is its icon alone, boxed only while it loads.
#include <gtkmm/drawingarea.h>

namespace vantrel {

enum class OfflineMediaKind { image, video, sticker, file };

struct ChatMediaPlaceholderOptions {
  double borderRadius = 10;
  bool compact = false;
  double height = 98;
  bool loading = false;
  double width = 126;
};

class OfflineMediaPlaceholder : public Gtk::DrawingArea {
 public:
  OfflineMediaPlaceholder(OfflineMediaKind kind, ChatMediaPlaceholderOptions options);
  ~OfflineMediaPlaceholder() override;
  void update(OfflineMediaKind kind, ChatMediaPlaceholderOptions options);
  OfflineMediaKind kind() const { return kind_; }
  bool loading() const { return options_.loading; }
  const ChatMediaPlaceholderOptions& options() const { return options_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;

 private:
  void syncSpin();

  OfflineMediaKind kind_;
  ChatMediaPlaceholderOptions options_;
  guint tick_ = 0;
  double angle_ = 0;
};

// A managed placeholder.
OfflineMediaPlaceholder* chatMediaPlaceholder(OfflineMediaKind kind, ChatMediaPlaceholderOptions options = {});

}  // namespace vantrel
