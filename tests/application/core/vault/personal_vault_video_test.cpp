// A vault video with a real first frame: its thumbnail is sealed, sent and pinned beside it.
#include <gst/gst.h>

#include "application/services/upload/video/gst_media_tools.h"
#include "tests/application/core/vault/vault_server_fixture.h"

namespace {

using namespace vaulttest;

class VaultVideoTest : public VaultServerTest {};

// A real video gets an encrypted thumbnail; keeping it offline pins the file and the thumbnail.
TEST_F(VaultVideoTest, ThumbnailIsSealedAndPinnedWithItsFile) {
  installGstMediaTools();
  ASSERT_TRUE(gstMediaReady());
  const fs::path clip = dir_->path() / "clip.mp4";
  GError* error = nullptr;
  // The 45 frames at 30 per second make a clip of 1.5 s. The fixed buffer count makes the source
  // end the stream by itself, and only on that end of stream can mp4mux write a complete file.
  GstElement* pipeline = gst_parse_launch(
      "videotestsrc pattern=smpte num-buffers=45 ! video/x-raw,width=320,height=240,framerate=30/1 ! videoconvert ! "
      "x264enc ! mp4mux ! filesink name=out",
      &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", clip.c_str(), nullptr);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits at most 60 s for the end of the stream or an error; a timeout returns null, which counts
  // as failure. The result is asserted only after the clean-up, so the pipeline is released in
  // either case.
  GstMessage* m =
      gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool eos = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  // GStreamer wants an element back in the NULL state before its last reference goes.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  ASSERT_TRUE(eos);

  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const auto item = upload(a, clip, "video");
  ASSERT_TRUE(item.thumbUrl && item.thumbNonce);
  EXPECT_EQ(item.meta.mimeType, "video/mp4");
  auto& b = device(b_, "B");
  // B has its own keyring entries and folder and is given only the PIN, so the thumbnail it opens
  // cannot come from A's local files.
  ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));
  const auto row = b.view().visibleItems().front();
  const std::string thumb = testsupport::readFile(b.run(b.vault().materializeItem(row, "thumb")));
  ASSERT_GT(thumb.size(), 2u);
  EXPECT_EQ(thumb.substr(0, 2), "\xff\xd8") << "a JPEG";
  b.run(b.vault().setKeepOffline(row.id, true));
  const fs::path offline = b.vaultDir() / "personal_vault_offline";
  EXPECT_TRUE(fs::exists(offline / (row.id + "_full.mp4")));
  EXPECT_TRUE(fs::exists(offline / (row.id + "_thumb.jpg")));
  // Ending the pin must remove both files, while the folder itself stays: is_empty throws on a
  // missing path.
  b.run(b.vault().setKeepOffline(row.id, false));
  EXPECT_TRUE(fs::is_empty(offline));
}

}  // namespace
