/*
 * Supplies the upload code with GStreamer-based probing, frame grabbing and transcoding.
 * gstProbeMedia asks GstDiscoverer about a file and turns the answer into JSON with a streams
 * array and a format object, using codecNameOf and orientationDegrees for the details.
 * installGstMediaTools hands the tools to their setters and wraps the blocking probe and grabs so
 * that they run on a worker. gstMediaReady starts the library on first use.
 */
#include "application/services/upload/video/gst_media_tools.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "application/core/errors/app_errors.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "platform/async/worker_pool.h"
#include "platform/system/heap_release.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

constexpr GstClockTime kProbeTimeout = 15 * GST_SECOND;

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};

// The codec names the probe's readers know (the common tool's spelling), from GStreamer's caps.
std::string codecNameOf(const GstCaps* caps) {
  // Without caps the name is empty, and the probe then leaves codec_name out.
  if (!caps || gst_caps_get_size(caps) == 0) return {};
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const std::string name = gst_structure_get_name(s);
  int version = 0;
  if (name == "video/x-h264") return "h264";
  if (name == "video/x-h265") return "hevc";
  if (name == "video/x-vp8") return "vp8";
  if (name == "video/x-vp9") return "vp9";
  if (name == "video/x-av1") return "av1";
  if (name == "video/x-theora") return "theora";
  if (name == "image/jpeg") return "mjpeg";
  if (name == "video/x-raw") return "rawvideo";
  // Versions 2 and 4 have names of their own and any other is taken as MPEG-1; without a version
  // the caps fall through to the end and give "mpeg".
  if (name == "video/mpeg" && gst_structure_get_int(s, "mpegversion", &version)) {
    return version == 4 ? "mpeg4" : version == 2 ? "mpeg2video" : "mpeg1video";
  }
  if (name == "audio/mpeg" && gst_structure_get_int(s, "mpegversion", &version)) {
    // AAC and MP3 share one caps name, so the version separates them first and the layer then
    // picks among mp1, mp2 and mp3, with layer 3 assumed when none is given.
    if (version == 2 || version == 4) return "aac";
    int layer = 3;
    gst_structure_get_int(s, "layer", &layer);
    return layer == 3 ? "mp3" : layer == 2 ? "mp2" : "mp1";
  }
  if (name == "audio/x-opus") return "opus";
  if (name == "audio/x-vorbis") return "vorbis";
  if (name == "audio/x-flac") return "flac";
  if (name == "audio/x-ac3") return "ac3";
  if (name == "audio/x-raw") return "pcm";
  // Formats not listed keep the caps name without its family and "x-" prefix: "audio/x-wma"
  // becomes "wma".
  const auto slash = name.find('/');
  std::string rest = slash == std::string::npos ? name : name.substr(slash + 1);
  if (rest.rfind("x-", 0) == 0) rest = rest.substr(2);
  return rest;
}

// "rotate-90", "flip-rotate-270": the clockwise turn that shows the picture upright.
std::optional<int> orientationDegrees(const GstTagList* tags) {
  if (!tags) return std::nullopt;
  gchar* value = nullptr;
  if (!gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &value) || !value) return std::nullopt;
  std::string v = value;
  g_free(value);
  // The degrees follow the last dash: "flip-rotate-270" gives 270 and "rotate-0" gives 0. A value
  // without a dash or a number gives nothing, which is different from 0: the probe then goes on to
  // the file's global tags.
  const auto dash = v.rfind('-');
  if (dash == std::string::npos) return std::nullopt;
  try {
    return std::stoi(v.substr(dash + 1));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

bool gstMediaReady() {
  // A static local is initialised once even when several workers arrive together. The result is
  // kept, so a failed start is not tried again.
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  return ok;
}

bool gstHasElement(const char* factory) {
  if (!gstMediaReady()) return false;
  GstElementFactory* f = gst_element_factory_find(factory);
  if (!f) return false;
  gst_object_unref(f);
  return true;
}

// Separates two kinds of failure: it throws when GStreamer or its discoverer cannot start, and
// returns nothing when the file cannot be read as media or has no audio or video stream.
std::optional<json> gstProbeMedia(const std::string& path) {
  if (!gstMediaReady()) throw PlatformError("GSTREAMER_MISSING", "GStreamer could not start");
  GError* error = nullptr;
  std::unique_ptr<GstDiscoverer, GObjectUnref> discoverer(gst_discoverer_new(kProbeTimeout, &error));
  if (!discoverer) {
    const std::string message = error ? error->message : "no discoverer";
    g_clear_error(&error);
    throw PlatformError("PROBE_FAILED", message);
  }
  std::error_code ec;
  // g_filename_to_uri takes only absolute paths; it also escapes characters such as spaces and
  // '#', which would otherwise change the URI's meaning.
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
  if (!uri) return std::nullopt;
  std::unique_ptr<GstDiscovererInfo, GObjectUnref> info(gst_discoverer_discover_uri(discoverer.get(), uri, &error));
  g_free(uri);
  // The error text is dropped because the result code read below decides whether the answer is
  // usable.
  g_clear_error(&error);
  if (!info) return std::nullopt;
  const GstDiscovererResult result = gst_discoverer_info_get_result(info.get());
  // Missing plugins still leave the container's word on its streams, which is all a probe needs.
  if (result != GST_DISCOVERER_OK && result != GST_DISCOVERER_MISSING_PLUGINS) return std::nullopt;

  json streams = json::array();
  const GstTagList* globalTags = gst_discoverer_info_get_tags(info.get());
  GList* list = gst_discoverer_info_get_stream_list(info.get());
  for (GList* l = list; l; l = l->next) {
    auto* si = static_cast<GstDiscovererStreamInfo*>(l->data);
    GstCaps* caps = gst_discoverer_stream_info_get_caps(si);
    json stream = json::object();
    if (GST_IS_DISCOVERER_VIDEO_INFO(si)) {
      auto* vi = GST_DISCOVERER_VIDEO_INFO(si);
      stream["codec_type"] = "video";
      // The size is given without the turn applied, which goes into tags as text: a 1920x1080
      // stream tagged rotate-90 keeps width 1920 and height 1080 and gets rotate "90". The
      // stream's own tag comes before the file's.
      stream["width"] = gst_discoverer_video_info_get_width(vi);
      stream["height"] = gst_discoverer_video_info_get_height(vi);
      auto rotation = orientationDegrees(gst_discoverer_stream_info_get_tags(si));
      if (!rotation) rotation = orientationDegrees(globalTags);
      if (rotation && *rotation != 0) stream["tags"] = {{"rotate", std::to_string(*rotation)}};
    } else if (GST_IS_DISCOVERER_AUDIO_INFO(si)) {
      stream["codec_type"] = "audio";
    }
    // Streams that are neither video nor audio, such as subtitles, leave the object empty and are
    // not listed.
    if (!stream.empty()) {
      const std::string codec = codecNameOf(caps);
      if (!codec.empty()) stream["codec_name"] = codec;
      streams.push_back(std::move(stream));
    }
    if (caps) gst_caps_unref(caps);
  }
  gst_discoverer_stream_info_list_free(list);
  if (streams.empty()) return std::nullopt;

  json out = {{"streams", std::move(streams)}, {"format", json::object()}};
  const GstClockTime duration = gst_discoverer_info_get_duration(info.get());
  // GStreamer counts in nanoseconds, so 2,500,000,000 stands for 2.5 seconds. An unknown or zero
  // length leaves the key out, and readers must allow for that.
  if (GST_CLOCK_TIME_IS_VALID(duration) && duration > 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(duration) / GST_SECOND);
    out["format"]["duration"] = seconds;
  }
  return out;
}

void installGstMediaTools() {
  setUploadMediaProbe([](std::string path) -> Task<std::optional<json>> {
    // The closure owns a copy of the path, so the worker does not depend on the coroutine's own
    // parameters.
    auto probe = [path] { return gstProbeMedia(path); };
    co_return co_await platform::runInWorker(std::move(probe));
  });
  setVideoFrameGrabber([](std::string path, int timeMs, int maxWidth, int quality) -> Task<std::optional<std::string>> {
    auto grab = [path, timeMs, maxWidth, quality] { return gstGrabFrameJpeg(path, timeMs, maxWidth, quality); };
    auto frame = co_await platform::runInWorker(std::move(grab));
    // A 1080p decoder's frames stay in its thread's arena otherwise.
    platform::releaseFreedHeapWhenQuiet();
    co_return frame;
  });
  setVideoFrameFileGrabber([](std::string path, int timeMs, int maxWidth, int quality,
                              std::string folder) -> Task<std::optional<std::string>> {
    auto grab = [path, timeMs, maxWidth, quality, folder] {
      return gstGrabFrameJpegToFile(path, timeMs, maxWidth, quality, folder);
    };
    auto file = co_await platform::runInWorker(std::move(grab));
    platform::releaseFreedHeapWhenQuiet();
    co_return file;
  });
  // Passed on directly, without the worker wrapper that the probe and the grabbers get here.
  setUploadVideoTranscoder(gstTranscodeVideo);
}

}  // namespace vantrel
