#pragma once
// Small cairo helpers the weather painters share: ARGB colours with an opacity, gradient stops,
// and the soft (Gaussian-looking) discs and bands that cairo has no blur filter for.
#include <cairomm/context.h>

#include <cstdint>
#include <optional>

namespace vantrel::weatherpaint {

// The colour with its own alpha, or with `alpha` in its place.
void setColour(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, std::optional<double> alpha = std::nullopt);
void addStop(const Cairo::RefPtr<Cairo::Gradient>& g, double offset, std::uint32_t argb,
             std::optional<double> alpha = std::nullopt);
void disc(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r);
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);
// A disc of radius r seen through a Gaussian blur of `sigma`: full inside, fading over ±1.5 sigma.
void softDisc(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r, std::uint32_t argb, double alpha,
              double sigma);
// A rounded band w × h centred at (cx, cy) through the same blur, as a few nested layers.
void softBand(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double w, double h, double r,
              std::uint32_t argb, double alpha, double sigma);

}  // namespace vantrel::weatherpaint
