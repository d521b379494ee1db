#pragma once
// The controls both realms of the media bank share: the floating pill of quick actions shown
// outside selection mode, the bar above the grid in selection mode, the empty page's hint and the
// offline banner. The owner decides which actions exist by giving or withholding their callbacks;
// a withheld action is left out.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "application/core/vault/vault_feature.h"

namespace vantrel {

class MediaBankQuickActions : public Gtk::Box {
 public:
  MediaBankQuickActions(std::function<void()> onSelect, std::function<void()> onAdd,
                        std::optional<VaultVideoUploadMode> videoUploadMode = std::nullopt,
                        std::function<void()> onToggleVideoMode = {});
  Gtk::Button& selectButton() { return select_; }
  Gtk::Button& addButton() { return add_; }

 private:
  Gtk::Button select_, add_;
  Gtk::Button* videoMode_ = nullptr;
};

class MediaBankSelectionHeader : public Gtk::Box {
 public:
  struct Actions {
    std::size_t count = 0;
    std::function<void()> onCancel;
    std::function<void()> onDownload;
    std::function<void()> onMove;
    std::string moveLabel;
    std::function<void()> onDelete;
  };
  MediaBankSelectionHeader();
  void set(Actions actions);
  std::string countText() const { return count_.get_text(); }
  Gtk::Button& cancelButton() { return cancel_; }
  // The buttons present now (none when withheld).
  Gtk::Button* downloadButton() { return download_.get_visible() ? &download_ : nullptr; }
  Gtk::Button* moveButton() { return move_.get_visible() ? &move_ : nullptr; }
  Gtk::Button* deleteButton() { return delete_.get_visible() ? &delete_ : nullptr; }

 private:
  Actions actions_;
  Gtk::Button cancel_, download_, move_, delete_;
  Gtk::Label count_;
};

// The empty page's dim, centred hint under its uploads section (managed).
Gtk::Label* makeMediaBankEmptyHint(const std::string& text);

// Fills `banner` with the offline cloud, `text` (wrapping, left aligned) and a "Retry" button
// that calls `retry`; the banner stays hidden until its owner shows it.
void buildMediaBankOfflineBanner(Gtk::Box& banner, Gtk::Label& text, std::function<void()> retry);

}  // namespace vantrel
