// Whether `objtool show` draws in colour: the usual rule of command-line
// tools, with --color=auto|always|never over it.
#pragma once

#include <string>

enum class ColourChoice { kAuto, kAlways, kNever };

// "auto", "always" or "never"; false for anything else.
bool ParseColourChoice(const std::string& text, ColourChoice* choice);

// kAuto: colour when standard output is a terminal, except when NO_COLOR
// is set and not empty or TERM is "dumb". `no_color` and `term` are the
// variables' values, or null when unset.
bool UseColour(ColourChoice choice, bool output_is_terminal, const char* no_color,
               const char* term);
