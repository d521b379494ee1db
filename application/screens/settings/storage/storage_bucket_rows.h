#pragma once
// The rows of the storage screen's breakdown: how each bucket is named, coloured and shown, and
// the temporary-files row that opens the list of what it holds.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/services/storage/storage_types.h"
#include "platform/async/guarded.h"

namespace vantrel {

struct StorageBucketLook {
  const char* label;
  const char* subtitle;
  const char* icon;
  std::uint32_t color;
};
StorageBucketLook storageBucketLook(StorageCategory c, bool hungarian);

// Icon, label, subtitle and the size in bold at the right.
class StorageBucketRow : public Gtk::Box {
 public:
  StorageBucketRow(StorageCategory category, std::int64_t bytes, bool hungarian, Gtk::Widget* trailing = nullptr);
  StorageCategory category() const { return category_; }

 private:
  StorageCategory category_;
  Gtk::Label size_;
};

// The temporary-files bucket: a tap opens the list of owned entries, loaded once per measured size.
class StorageTempFilesRow : public Gtk::Box {
 public:
  StorageTempFilesRow(std::int64_t bytes, bool hungarian);
  void toggle();
  bool expanded() const { return expanded_; }
  bool loading() const { return loading_; }
  const std::optional<std::vector<StorageFileEntry>>& entries() const { return entries_; }
  int loads() const { return loads_; }

 private:
  platform::Task<void> load();
  void showDetail();

  std::int64_t bytes_;
  bool hungarian_;
  bool expanded_ = false;
  bool loading_ = false;
  int loads_ = 0;
  std::optional<std::vector<StorageFileEntry>> entries_;
  std::optional<std::int64_t> entriesForBytes_;
  Gtk::Button header_;
  Gtk::Revealer revealer_;
  Gtk::Box detail_{Gtk::ORIENTATION_VERTICAL, 0};
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
