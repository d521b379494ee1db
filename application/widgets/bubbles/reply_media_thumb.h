#pragma once
// The small picture of a referenced photo, video or sticker (a reply banner, a quote): from the
// cleartext thumbnail or the decrypted item of an encrypted attachment, else from the stored
// thumbnail address; decoded at the size shown. Takes no room when the reference has no picture.
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"
#include "application/widgets/bubbles/bubble_image_store.h"

namespace vantrel {

// The picture to load for a reference, none when it shows nothing. `scale` is the device pixels
// per logical pixel; decode sides are limited to 48..1024.
std::optional<BubbleImageRequest> replyMediaThumbRequest(const std::optional<std::string>& thumbUrl,
                                                         const MediaInfo* media, const std::string& messageType,
                                                         double boxWidth, double boxHeight, double scale);

class ReplyMediaThumb : public Gtk::DrawingArea {
 public:
  ReplyMediaThumb(std::shared_ptr<BubbleImageStore> store, std::optional<std::string> thumbUrl,
                  std::optional<MediaInfo> media, std::string messageType, double size, double radius);
  ~ReplyMediaThumb() override;

  // False when the reference has no picture: the view is then 0 x 0 and loads nothing.
  bool hasPicture() const { return request_.has_value(); }
  bool loaded() const;
  const std::optional<BubbleImageRequest>& request() const { return request_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::shared_ptr<BubbleImageStore> store_;
  std::string type_;
  double radius_;
  bool encrypted_ = false;
  std::optional<BubbleImageRequest> request_;
  sigc::connection changed_;
};

}  // namespace vantrel
