/*
 * Picks the known name closest to a mistyped one and wraps it as a hint. Edit distance decides
 * first; a name that merely begins with what was typed is tried only when no name is close enough.
 */
#include "objtool/suggestion.h"

#include <algorithm>

namespace {

// Edits from a to b, a swap of two neighbours counting as one.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // The last two letters are each other's swapped, so "hsow" is one edit from "show" instead
      // of two.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& written, const std::vector<std::string>& known) {
  std::string nearest;
  // One more than the largest distance allowed: 1 for one letter (exact match only), 2 for two
  // letters, 3 from three on. The test for empty input keeps the unsigned subtraction from
  // wrapping.
  size_t best = std::min<size_t>(2, written.size() == 0 ? 0 : written.size() - 1) + 1;
  for (const std::string& name : known) {
    const size_t distance = EditDistance(written, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  // Catches abbreviations too far off by edits: "pal" is four from "palette".
  if (!nearest.empty() || written.size() < 2) return nearest;
  for (const std::string& name : known) {
    if (name.compare(0, written.size(), written) == 0) return name;
  }
  return "";
}

std::string DidYouMean(const std::string& written, const std::vector<std::string>& known) {
  const std::string nearest = NearestName(written, known);
  return nearest.empty() ? "" : " (did you mean '" + nearest + "'?)";
}
