#include "application/models/chat/imdb_preview.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

ImdbPreview read(const detail::JsonFields& f) {
  ImdbPreview p;
  p.imdbId = f.textOr("imdbId", "");
  p.title = f.textOr("title", "");
  p.year = f.textOr("year", "");
  p.released = f.textOr("released", "");
  p.runtime = f.textOr("runtime", "");
  p.genre = f.textOr("genre", "");
  p.actors = f.textOr("actors", "");
  p.plot = f.textOr("plot", "");
  p.country = f.textOr("country", "");
  p.poster = f.optText("poster");
  p.imdbRating = f.optText("imdbRating");
  return p;
}

}  // namespace

ImdbPreview ImdbPreview::fromJson(const nlohmann::json& j) { return read({j, "ImdbPreview", false}); }
ImdbPreview ImdbPreview::fromJson(nlohmann::json&& j) { return read({j, "ImdbPreview", true}); }

nlohmann::ordered_json ImdbPreview::toJson() const {
  nlohmann::ordered_json j = {{"imdbId", imdbId}, {"title", title},   {"year", year},
                              {"released", released}, {"runtime", runtime}, {"genre", genre},
                              {"actors", actors}, {"plot", plot},     {"country", country}};
  if (poster) j["poster"] = *poster;
  if (imdbRating) j["imdbRating"] = *imdbRating;
  return j;
}

}  // namespace vantrel
