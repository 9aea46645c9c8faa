// Breaking a message into lines that fit a width, for the desktop's box,
// which shows each line of its text as it is however wide it is.
#pragma once

#include <functional>
#include <string>

// How wide `line` is shown, in pixels.
using LineWidth = std::function<int(const std::string& line)>;

// `text` with its lines broken so that none is wider than `max_width` as
// `width` measures it: at spaces (which go at the break), and inside a
// word only where that word alone is wider, between UTF-8 characters.
// The text's own line breaks stay.
std::string WrapText(const std::string& text, int max_width, const LineWidth& width);
