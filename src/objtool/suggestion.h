// "Did you mean ...": the known name nearest to a misspelt one.
#pragma once

#include <string>
#include <vector>

// The name of `known` nearest to `written`: fewest letters inserted,
// removed, changed or two neighbours swapped, at most 2 and fewer than
// `written` has; else one that begins with `written`. The first in
// `known`'s order wins a tie; "" when none is near.
std::string NearestName(const std::string& written, const std::vector<std::string>& known);

// " (did you mean 'NAME'?)", or "" when no name is near.
std::string DidYouMean(const std::string& written, const std::vector<std::string>& known);
