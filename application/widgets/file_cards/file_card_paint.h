#pragma once
// Cairo painters of the file cards, each inside the box its bubble plan reserved.
#include <cairo.h>

#include <optional>
#include <string>

#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/file_cards/audio_message_controller.h"

namespace vantrel {

// The colour set of a card: the user's own message on the dark sent bubble, a light bubble,
// or a received one.
enum class FileCardVariant { ownDark, light, received };
FileCardVariant fileCardVariant(const BubbleRowInput& row);

// `bare`: the time label sits at the top of its box, leaving its lower part to the meta row.
void paintAudioCard(cairo_t* cr, const BubbleRect& box, const AudioCardView& view, FileCardVariant variant,
                    bool bare = false);
// `page`: the rendered first page, or null (loading: a spinner; failed: the PDF icon).
void paintPdfPage(cairo_t* cr, const BubbleRect& box, cairo_surface_t* page, bool loading, bool ownDark);
void paintEpubBook(cairo_t* cr, const BubbleRect& box, const std::string& title, const std::string& author);
// `icon`: the launcher icon, or null for the badge.
void paintApkIcon(cairo_t* cr, const BubbleRect& box, cairo_surface_t* icon);
void paintApkTrack(cairo_t* cr, const BubbleRect& box, std::optional<double> progress);
// The pill over an own picture or video still being sent: the percentage with its ring while the
// upload has a known fraction, a still ring without one, a clock while no upload runs for it.
enum class PendingSendState { scheduled, indeterminate, progress };
void paintPendingSend(cairo_t* cr, const BubbleRect& box, PendingSendState state, double fraction);
// The diagnostic capture's outlined download button: `op` carries its box, corner radii, text
// colour and label; while saving a spinner replaces the icon and the content is dimmed.
void paintMdxButton(cairo_t* cr, const BubblePaintOp& op, bool saving);

}  // namespace vantrel
