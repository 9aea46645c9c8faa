/*
 * Turns the text of shared options and FILE arguments into values the commands can use, and loads
 * a store's pictures for them. The parsers return false with a message in *error and print
 * nothing, so the caller decides how to report it and with which exit status. ReadPictures instead
 * writes its own lines to io.err, and its caller only has to return.
 */
#include "objtool/command_values.h"

#include <vector>

#include "image/palette_colours.h"
#include "objtool/suggestion.h"
#include "pictures/picture_png.h"
#include "store/store_paths.h"

bool ParseColour(const std::string& text, int* colour, std::string* error) {
  std::vector<std::string> names(kPaletteLabels, kPaletteLabels + kPaletteColourCount);
  for (int index = 0; index < kPaletteColourCount; ++index) {
    // std::to_string gives one spelling per number, so "7" is index 7 while "07" is unknown.
    if (text == names[index] || text == std::to_string(index)) {
      *colour = index;
      return true;
    }
  }
  *error = "unknown colour \"" + text + "\"" + DidYouMean(text, names) +
           "; a colour is a number 0 to 15 or its name, as objtool palette lists them";
  return false;
}

bool ParseScale(const std::string& text, int* scale, std::string* error) {
  int value = 0;
  // At most three characters keep value below 1000, so the sum cannot overflow. "016" gives 16,
  // but "0001" is refused for its length.
  bool ok = !text.empty() && text.size() <= 3;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) value = value * 10 + (c - '0');
  }
  if (ok && value >= 1 && value <= kMaxScale) {
    *scale = value;
    return true;
  }
  *error = "the scale must be a whole number from 1 to " + std::to_string(kMaxScale) +
           ", not \"" + text + "\"";
  return false;
}

std::string StoreNamed(const std::string& file) {
  return file == "-" ? file : StoreOfArgument(file);
}

// The store named by the optional FILE at `index` of the positional
// arguments, or the store in the working directory.
std::string StorePath(const CommandArgs& args, size_t index) {
  return args.positional.size() > index ? StoreNamed(args.positional[index]) : kStoreName;
}

bool ReadPictures(const std::string& path, ByteSource& in, StorePictures* pictures,
                  const Streams& io) {
  Failure failure;
  if (!in.Open(path, &failure)) {
    io.FailOnStore(failure);
    return false;
  }
  StoreReader reader(in);
  const int integers = ReadStorePictures(reader, pictures);
  // Tested before the count: a read that failed part way must end as a failure, not pass as a
  // short store with a note.
  if (in.read_error() != 0) {
    io.Fail(MakeFailure(Step::kRead, path, in.read_error()));
    return false;
  }
  if (integers < kStoreIntegers) io.err << ShortStoreNote(path, integers);
  return true;
}

std::string ShortStoreNote(const std::string& path, int integers) {
  return "objtool: note: only " + std::to_string(integers) + " of the " + std::to_string(kStoreIntegers) +
         " values of " + path + " can be read; the others are taken as 0 (see objtool check)\n";
}

int KindIndex(const std::string& name) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (name == kKindNames[kind]) return kind;
  }
  return -1;
}

bool ParseKind(const std::string& name, int* kind, std::string* error, bool all) {
  *kind = KindIndex(name);
  if (*kind >= 0) return true;
  std::vector<std::string> known(kKindNames, kKindNames + kKindCount);
  // This only adds "all" to the suggestions. KindIndex has no index for it, so the name "all"
  // itself still returns false, with *kind at -1.
  if (all) known.push_back("all");
  *error = "unknown kind \"" + name + "\"" + DidYouMean(name, known) +
           (all ? "; the kinds are wall, floor and player, or all for the three"
                : "; the kinds are wall, floor and player");
  return false;
}

bool KindOption(const CommandArgs& args, int* kind, std::string* error) {
  // Without --kind, *kind keeps the value it came with, so the caller sets it to -1 first, as
  // RunExport does.
  return !args.Has("kind") || ParseKind(args.options.at("kind"), kind, error);
}

bool SavedStorePath(const CommandArgs& args, size_t index, std::string* path, std::string* error) {
  if (args.positional.size() > index && args.positional[index] == "-") {
    *error = "the store cannot be standard input (\"-\"); ./- names a file called -";
    return false;
  }
  *path = StorePath(args, index);
  return true;
}
