/*
 * Shows the deploy notice as a card whose whole look follows from one number, `t_`, running from 0
 * (open) to 1 (compact). A new phase or a tap opens the card and starts a timer that later sends
 * it to compact. Each run is driven by the frame clock: a tick moves `t_`, and `applyLook()` turns
 * it into margins, alignment, sizes and text opacity. Nothing is laid out while there is no
 * warning, so the warning has to be stored before the look is applied.
 */
#include "application/screens/chat/chat_deploy_warning_bubble.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <chrono>

#include "application/core/chat/screen/chat_overlay_models.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

// Used for shrinking: slow at both ends, so a quarter of the time gives only 4 * 0.25³ = 0.0625 of
// the way. Opening uses the curve below, which has covered about 0.58 by then.
double easeInOutCubic(double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }
double easeOutCubic(double x) { return 1 - std::pow(1 - x, 3); }

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .chat-deploy { border-radius: 20px; padding: 10px 14px; }
    .chat-deploy.pending { background-image: linear-gradient(135deg, #FFF8ED, #FFF3E0, rgba(255,236,179,0.55));
                           border: 1px solid rgba(246,185,100,0.35); }
    .chat-deploy.success { background-image: linear-gradient(135deg, #F1FFF6, #E8F8EE, #DFF5EA);
                           border: 1px solid rgba(92,203,180,0.35); }
    .chat-deploy.pending .chat-deploy-title { color: #5D4037; font-weight: 700; }
    .chat-deploy.success .chat-deploy-title { color: #1B5E20; font-weight: 700; }
    .chat-deploy .chat-deploy-subtitle { color: rgba(109,76,65,0.82); font-size: 12px; }
    .chat-deploy.pending image { color: #E65100; }
    .chat-deploy.success image { color: #2E7D32; }
  )css");
}

}  // namespace

ChatDeployWarningBubble::ChatDeployWarningBubble(bool hungarian) : hungarian_(hungarian) {
  ensureStyles();
  set_name("ChatDeployWarningBubble");
  get_style_context()->add_class("chat-deploy");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("chat-deploy-title");
  subtitle_.set_xalign(0);
  subtitle_.get_style_context()->add_class("chat-deploy-subtitle");
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  row_.pack_start(orb_, Gtk::PACK_SHRINK);
  row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  add(row_);
  row_.show_all();
  set_valign(Gtk::ALIGN_END);
  // A parent's `show_all()` must not reveal a card without a warning. The content was shown above,
  // so a plain `show()` is enough later.
  set_no_show_all(true);
  signal_button_press_event().connect([this](GdkEventButton*) {
    tap();
    return true;
  });
}

ChatDeployWarningBubble::~ChatDeployWarningBubble() {
  // The timer's callback holds a bare `this`, so it must not outlive the card.
  compactTimer_.disconnect();
  removeTickCallback(*this, tick_);
}

void ChatDeployWarningBubble::setWarning(const DeployWarning& warning) {
  if (!warning.active) {
    // Forgetting the warning makes the next active one count as a change of phase, so it opens the
    // card even if the phase is the same as before.
    warning_.reset();
    compactTimer_.disconnect();
    hide();
    return;
  }
  // Compared before the stored warning is overwritten. A repeated warning of the same phase
  // refreshes the texts but leaves a compact card compact.
  const bool phaseChanged = !warning_ || warning_->phase != warning.phase;
  warning_ = warning;
  const bool pending = warning.phase == DeployWarningPhase::pending;
  auto style = get_style_context();
  style->remove_class(pending ? "success" : "pending");
  style->add_class(pending ? "pending" : "success");
  const auto texts = deployWarningTexts(warning.phase, hungarian_);
  title_.set_text(texts.title);
  subtitle_.set_text(texts.subtitle.value_or(""));
  orb_.set_from_icon_name(pending ? "document-send-symbolic" : "emblem-ok-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  show();
  if (phaseChanged) open();
  // Needed even after `open()`, which changes nothing on a card that is already fully open.
  applyLook();
}

void ChatDeployWarningBubble::tap() {
  if (warning_) open();
}

void ChatDeployWarningBubble::open() {
  runTo(0);
  // Restarts the wait, so a tap on an open card keeps it open for the full time again.
  compactTimer_.disconnect();
  compactTimer_ = Glib::signal_timeout().connect(
      [this] {
        runTo(1);
        return false;
      },
      static_cast<unsigned>(std::chrono::milliseconds(kDeployCompactAfter).count()));
}

void ChatDeployWarningBubble::runTo(double target) {
  from_ = t_;
  to_ = target;
  // Marks the start as unknown; the first tick fills it in, so time spent waiting for that frame
  // does not shorten the run.
  startUs_ = -1;
  if (from_ == to_) return;
  // An unmapped widget cannot count on frame ticks, so the card takes its final look at once.
  if (!get_mapped()) {
    t_ = to_;
    applyLook();
    return;
  }
  if (!tick_) tick_ = add_tick_callback(sigc::mem_fun(*this, &ChatDeployWarningBubble::onTick));
}

bool ChatDeployWarningBubble::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const std::int64_t now = clock->get_frame_time();
  if (startUs_ < 0) startUs_ = now;
  // A full run takes 520 ms; a partial one its share of it.
  const double span = std::abs(to_ - from_) * static_cast<double>(kDeployCompactRun.count()) * 1000;
  const double x = span > 0 ? std::clamp(static_cast<double>(now - startUs_) / span, 0.0, 1.0) : 1;
  const double eased = to_ > from_ ? easeInOutCubic(x) : easeOutCubic(x);
  t_ = from_ + (to_ - from_) * eased;
  applyLook();
  if (x < 1) return true;
  tick_ = 0;
  return false;
}

void ChatDeployWarningBubble::applyLook() {
  if (!warning_) return;
  const bool pending = warning_->phase == DeployWarningPhase::pending;
  // The look depends on the parent's width; 800 stands in while there is no parent.
  const double width = get_parent() ? get_parent()->get_allocated_width() : 800;
  const auto look = deployCardLook(t_, pending, width);
  set_margin_start(static_cast<int>(look.outerLeft));
  set_margin_end(static_cast<int>(look.outerRight));
  set_margin_bottom(static_cast<int>(look.outerBottom));
  set_halign(look.alignX < 0.5 ? Gtk::ALIGN_CENTER : Gtk::ALIGN_END);
  row_.set_spacing(static_cast<int>(look.gap));
  texts_.set_opacity(look.textOpacity);
  // Nearly transparent texts are taken out of the layout, so they no longer hold the badge wide.
  texts_.set_visible(look.textOpacity > 0.02);
  title_.set_lines(look.titleMaxLines);
  subtitle_.set_visible(look.showSubtitle && !subtitle_.get_text().empty());
  orb_.set_pixel_size(static_cast<int>(look.orbIconSize));
}

}  // namespace vantrel
