#pragma once
// The round picture of a user or group, drawn with cairo: the server picture when there is one
// (through the media cache, decoded at the decode width), else initials (or a robot for a bot, a
// group mark for a group) on the name's palette colour; and the presence mark.
#include <memory>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "application/core/home/avatar_rules.h"
#include "application/models/social/app_user.h"
#include "application/widgets/kit/painted_copy.h"
#include "platform/async/cancellation.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace platform::state {
class WatchScope;
}

namespace vantrel {

class AvatarView : public Gtk::DrawingArea {
 public:
  explicit AvatarView(double radius);
  ~AvatarView() override;

  // A user (none: the fallback of nobody, "?"); the mark shows only when presence is allowed.
  // A picture chosen on this device for the contact comes first (never for a bot), then the
  // user's server picture.
  void showUser(const std::optional<AppUser>& user, const std::optional<std::string>& nameOverride = std::nullopt,
                bool presence = false);
  void showGroup(const std::string& name, const std::optional<std::string>& avatarUrl = std::nullopt);

  const std::string& initials() const { return initials_; }
  PresenceMark mark() const { return mark_; }
  bool isBot() const { return bot_; }
  bool isGroup() const { return group_; }
  // The stored picture reference being shown or loaded (none: the fallback only).
  const std::optional<std::string>& pictureUrl() const { return url_; }
  bool showsPicture() const { return static_cast<bool>(picture_); }
  // The contact picture of this device being shown or loaded.
  const std::optional<std::string>& localPicturePath() const { return localPath_; }
  int decodeWidth() const;

  // Draws the avatar at (0, 0) into another widget's drawing (a cell's badge), and tells when it
  // changed (a picture arrived) so that widget draws again.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr);
  sigc::signal<void()>& signalRedraw() { return redraw_; }

  // Forgets the decoded pictures kept in memory (tests).
  static void clearPictureMemoryForTesting();
  // Picture loads (download and decode) of all avatars whose work is not over yet, given up ones
  // included until their frames are gone; and the decoded pictures kept for rows bound again.
  static std::size_t loadsAlive();
  static std::size_t picturesKept();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void redraw();
  // What a paint shows, but for the picture's pixels (a new picture bumps the generation).
  struct Look {
    std::string initials;
    int colour = 0;
    bool bot = false;
    bool group = false;
    PresenceMark mark = PresenceMark::none;
    int generation = 0;
    bool picture = false;
    bool operator==(const Look&) const = default;
  };
  Look look() const { return {initials_, colour_, bot_, group_, mark_, generation_, static_cast<bool>(picture_)}; }
  // What the kept paint was made of: the look, the picture's pixels and the fonts.
  struct PaintKey {
    Look look;
    bool local = false;
    const void* picture = nullptr;
    unsigned fonts = 0;
    bool operator==(const PaintKey&) const = default;
  };
  void paintDirect(const Cairo::RefPtr<Cairo::Context>& cr);
  // The initials and colour of a name, worked out again only for another name.
  void setName(const std::string& name);
  void setPicture(const std::optional<std::string>& storedUrl);
  void watchLocalPicture(const std::string& userId);
  void setLocalPicture(const std::optional<std::string>& path);
  void load();
  void startLoad();
  platform::Task<void> fetch(std::string url, int epoch, int generation);
  platform::Task<void> decodeLocal(std::string path, int generation);

  double radius_;
  std::string name_;  // what initials_ and colour_ were made from
  std::string initials_ = "?";
  int colour_ = 0;
  bool bot_ = false;
  bool group_ = false;
  PresenceMark mark_ = PresenceMark::none;
  std::optional<std::string> url_;
  std::optional<std::string> localPath_;
  std::optional<std::string> serverUrl_;  // the user's reference, shown while there is no local picture
  std::string localUser_;
  std::unique_ptr<platform::state::WatchScope> localWatch_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  // The download of the picture shown now: given up once the avatar shows another one (a row
  // scrolled past), so pending downloads stay as many as the avatars on screen.
  platform::CancellationSource fetching_;
  // A load waits for the next turn of the main loop before it starts, and then loads what the
  // avatar shows by then: a row bound and bound again before that (a list swept through without
  // the loop turning, a fling) starts no download, no coroutine and no copy of the address.
  bool startQueued_ = false;
  int generation_ = 0;
  int epoch_ = -1;
  std::unique_ptr<platform::state::WatchScope> epochWatch_;
  sigc::signal<void()> redraw_;
  // The paint of a look painted a second time, kept at the device's scale: a row or badge painted
  // again over an unchanged avatar (a new count beside it) copies it instead of drawing the
  // circle and shaping the initials. It is like the surface it was first copied onto (on X11 a
  // pixmap of the server), so a copy is not an upload of its pixels each time.
  PaintedCopy<PaintKey> painted_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
