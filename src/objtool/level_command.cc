/*
 * Draws the store's three pictures as one level, laid out by a text map, into a PNG image or onto
 * the terminal. RunLevel settles the options and the map in a LevelRun that the later steps share;
 * ReadKinds then loads the pictures and DrawFrame turns them into a frame. With --follow, Follow
 * repeats that read and draw around a LevelWatch until a signal, a failure or the loss of the
 * folder ends it. ReadKinds has to succeed before DrawFrame, because it records the file status of
 * the store that the image's target is compared with.
 */
#include "objtool/level_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "files/byte_source.h"
#include "image/level.h"
#include "image/png_file.h"
#include "objtool/colour_option.h"
#include "objtool/command_values.h"
#include "objtool/exit_status.h"
#include "objtool/export_target.h"
#include "objtool/level_watch.h"
#include "pictures/level_pictures.h"
#include "pictures/picture_png.h"
#include "pictures/picture_text.h"
#include "pictures/standard_colours.h"
#include "store/store.h"
#include "store/store_paths.h"

const char* const kLevelHelp =
    "Usage: objtool level [FILE] [--map MAP] [-o OUT.png] [--scale N]\n"
    "                     [--transparent COLOUR] [--follow] [--plain] [--color WHEN]\n"
    "Draws the pictures of the store FILE (default \"objects\") together as a\n"
    "level, from a text map of one character a cell: # a wall, . a floor, @ the\n"
    "player standing on a floor, a space nothing (black). Lines may differ in\n"
    "length. Without --map: a room of walls with floor inside and the player on\n"
    "it, and a 3 x 3 block of each kind, where the seams of a picture tiled\n"
    "against itself show. Each cell is its picture's 16 x 12 pixels; without -o\n"
    "the level is drawn in the terminal as objtool show draws a picture, one\n"
    "pixel a cell of it.\n"
    "\n"
    "  -m, --map MAP         the map to draw; \"-\" is standard input\n"
    "  -o, --output OUT.png  write the level as an 8-bit indexed PNG image in the\n"
    "                        colours export writes; never the store itself; \"-\"\n"
    "                        is standard output, unless that is a terminal\n"
    "  -s, --scale N         N x N pixels per cell of a picture, 1 to 256\n"
    "                        (default 1)\n"
    "  -t, --transparent COLOUR\n"
    "                        the player's see-through colour (its number 0 to 15\n"
    "                        or its name): the floor shows through the player's\n"
    "                        pixels of that colour\n"
    "      --follow          draw again whenever the store changes, and whenever\n"
    "                        the picture being edited in objedit changes (after\n"
    "                        each stroke): a picture opened from a kind takes\n"
    "                        that kind's place, a new one is drawn tiled 3 x 3\n"
    "                        beside the level until it is saved; OUT.png is\n"
    "                        replaced each time. Ends at Ctrl+C, SIGTERM or a\n"
    "                        lost terminal, or when the store's folder goes away\n"
    "  -p, --plain           hex digits 0 to F, one a pixel, as show --plain\n"
    "      --color WHEN      auto (the default), always or never, as for show\n"
    "\n"
    "A map character that is none of these is refused, naming its line and\n"
    "column. A cell value outside 0 to 15 is drawn black, with a note. Exit\n"
    "status: 0 when drawn (with --follow: when ended by a signal), 1 when FILE\n"
    "cannot be read, MAP is refused, OUT.png cannot be written or the store's\n"
    "folder went away, 2 for a usage error.\n";

// An entry gives the long name, the short letter (0 for none) and whether a value follows.
// RunLevel looks options up by these long names, so a name changed here must change there too.
const std::vector<OptionSpec> kLevelOptions = {
    {"map", 'm', true},         {"output", 'o', true}, {"scale", 's', true},
    {"transparent", 't', true}, {"follow", 0, false}, {"plain", 'p', false},
    {"color", 0, true},
};

namespace {

// The most pixels on a side of a level's image.
constexpr int64_t kMaxLevelSide = 65536;

// How one run of the command draws.
struct LevelRun {
  std::string store;
  LevelMap map;
  LevelLook look;
  std::string output;  // the image to write; "" for the terminal
  bool colour = false;
  bool true_colour = false;
  // Filled at each successful ReadKinds, so under --follow it describes the store as last read. A
  // save that renames a new file in gives the store a new identity, which an older status would
  // not match.
  struct stat store_status {};  // the store as first read, which no image replaces
};

// The whole text at `path` ("-": standard input); false with the failure's line.
bool ReadText(const std::string& path, std::string* text, const Streams& io) {
  ByteSource in;
  Failure failure;
  if (!in.Open(path, &failure)) {
    io.Fail(failure);
    return false;
  }
  // Peek is negative at the end of the input and after a failed read alike, so the loop stops for
  // both and read_error() tells them apart afterwards. The text is appended to, not replaced.
  for (int c = in.Peek(); c >= 0; c = in.Peek()) {
    *text += static_cast<char>(c);
    in.Skip();
  }
  if (in.read_error() != 0) {
    io.Fail(MakeFailure(Step::kRead, path, in.read_error()));
    return false;
  }
  return true;
}

// The store's three pictures, as show reads them, with a note for a cell
// that holds no colour; false with the store's line.
bool ReadKinds(LevelRun& run, LevelPictures* pictures, const Streams& io) {
  ByteSource in;
  StorePictures kinds;
  if (!ReadPictures(run.store, in, &kinds, io)) return false;
  run.store_status = in.status();
  std::string error;
  // A cell without a valid colour is worth a note but does not stop the drawing. Under --follow
  // this runs at each read, so the note can come again even when no new frame is drawn.
  if (!CheckExportColours(kinds, -1, &error)) {
    io.err << "objtool: note: " << run.store << ": " << error << "; it is drawn black\n";
  }
  pictures->kinds = kinds;
  return true;
}

// Draws one frame: the image replaced, or the terminal's text written;
// `again` says a frame came before. False with the failure's line.
bool DrawFrame(const LevelRun& run, const LevelPictures& pictures, bool again, const Streams& io) {
  const LevelImage image(run.map, pictures, run.look);
  // Checked while the sizes are still 64-bit, before they are narrowed to int. With 16 pixels a
  // cell, a map 16 columns wide at scale 256 is 16 * 16 * 256 = 65536 pixels wide and still
  // passes; 17 columns make 69632 and are refused.
  if (image.width() > kMaxLevelSide || image.height() > kMaxLevelSide) {
    io.Fail("the level would be " + std::to_string(image.width()) + " x " +
            std::to_string(image.height()) + " pixels, more than " + std::to_string(kMaxLevelSide) +
            " on a side; a smaller map or scale draws it");
    return false;
  }
  const int width = static_cast<int>(image.width());
  const int height = static_cast<int>(image.height());
  Failure failure;
  if (!run.output.empty()) {
    ExportTarget target;
    if (!target.Look(run.output, &failure)) {
      io.Fail(failure);
      return false;
    }
    // This has to come between Look and Open: the target is compared by the store's file status,
    // not by its name, before anything is opened for writing.
    if (target.Is(run.store_status)) {
      io.FailOn(run.output, "is the store " + run.store + "; level never writes over the store");
      return false;
    }
    // The PNG writer asks for one row at a time, so the image branch does not build the whole
    // pixel array that the terminal branch below does.
    const auto rows = [&](int y, uint8_t* row) { image.Row(y, row); };
    // The chain stops at the first step that fails, so Commit is reached only after the whole
    // image has been written.
    if (!target.Open(&failure) ||
        !WriteIndexedPngTo(target.fd(), width, height, kPaletteColours, rows, run.output,
                           &failure) ||
        !target.Commit(&failure)) {
      io.Fail(failure);
      return false;
    }
    return true;
  }
  const std::vector<uint8_t> pixels = image.Pixels();
  const auto cell = [&](int x, int y) -> int32_t {
    // The cast keeps the index out of int arithmetic: 65535 * 65536 is 4294901760, beyond a 32-bit
    // int.
    return pixels[static_cast<size_t>(y) * width + x];
  };
  // a terminal starts each frame afresh at its top; elsewhere an empty
  // line parts them
  if (again) io.out << (io.output_is_terminal ? "\x1b[H\x1b[2J" : "\n");
  io.out << (run.colour ? ColourCells(width, height, cell, run.true_colour)
                        : PlainCells(width, height, cell));
  io.out.flush();
  // A failed write gives false without a line here; main finds the same stream failed and reports
  // the reason.
  return static_cast<bool>(io.out);
}

// Draws at every change until a signal or the store's folder going away.
int Follow(LevelRun& run, const Streams& io) {
  Failure failure;
  std::string canonical;
  if (!CanonicalStorePath(run.store, &canonical, &failure)) return io.Fail(failure);
  // watched before the first read, so that no change falls between
  LevelWatch watch;
  const std::string folder = DirName(canonical);
  if (!watch.Open(folder, BaseName(canonical), &failure)) return io.Fail(failure);
  StoreHistory history;
  // A history that cannot be opened or watched costs only the picture being edited; the store
  // itself is still followed.
  if (!history.Open(canonical, true, &failure) || !watch.WatchHistory(history.folder(), &failure)) {
    io.err << "objtool: note: the picture being edited is not shown: "
           << PathAndReason(failure) << '\n';
  }
  LevelPictures drawn;
  bool any = false;
  for (;;) {
    LevelPictures now;
    // Once a frame has been drawn, a failed read leaves it standing and the loop waits for the
    // next change. Before the first frame the same failure ends the command.
    if (ReadKinds(run, &now, io)) {
      // Runs after ReadKinds because it needs the fresh store_status, and changes `now` before the
      // comparison below, so that a stroke in the editor counts as a difference.
      if (history.exists()) TakeEditedPicture(history, run.store_status, &now);
      // A wake-up need not mean new pictures, as when a file is closed with the same content.
      // Comparing with the last frame drawn avoids writing the image or clearing the terminal for
      // nothing.
      if (!any || now != drawn) {
        if (!DrawFrame(run, now, any, io)) return kExitFailure;
        drawn = now;
        any = true;
      }
    } else if (!any) {
      return kExitFailure;  // as show, when there is nothing to draw
    }
    switch (watch.Wait(&failure)) {
      case LevelWatch::Event::kChanged: break;
      case LevelWatch::Event::kSignal: return kExitSuccess;
      case LevelWatch::Event::kFolderGone:
        return io.FailOn(folder, "the store's folder is gone; the level is no longer followed");
      case LevelWatch::Event::kFailed: return io.Fail(failure);
    }
  }
}

}  // namespace

int RunLevel(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  LevelRun run;
  run.store = StorePath(args, 0);
  const bool follow = args.Has("follow");
  std::string error;
  if (follow && run.store == "-") return io.Usage("--follow needs a store file, not \"-\"");
  // Standard input can be read through just once, so the map and the store cannot both come from
  // it.
  if (args.Has("map") && args.options.at("map") == "-" && run.store == "-") {
    return io.Usage("only one of MAP and FILE can be standard input");
  }
  if (args.Has("scale") && !ParseScale(args.options.at("scale"), &run.look.scale, &error)) {
    return io.Usage(error);
  }
  if (args.Has("transparent") &&
      !ParseColour(args.options.at("transparent"), &run.look.transparent, &error)) {
    return io.Usage(error);
  }
  if (args.Has("output")) {
    run.output = args.options.at("output");
    // An empty name is refused because DrawFrame takes an empty `output` to mean the terminal.
    if (run.output.empty()) return io.Usage("the image to write has an empty name");
  }
  if (!WantsColour(args, io, &run.colour, &error)) return io.Usage(error);
  run.true_colour = TerminalHasTrueColour(std::getenv("COLORTERM"));

  std::string map_text = kDefaultLevelMap;
  if (args.Has("map")) {
    // ReadText appends, so the default map has to go first.
    map_text.clear();
    if (!ReadText(args.options.at("map"), &map_text, io)) return kExitFailure;
  }
  MapError map_error;
  // The map is parsed before the store is read, so a refused map ends the command without opening
  // the store. The file is named in the message only when --map gave one.
  if (!ParseLevelMap(map_text, &run.map, &map_error)) {
    return args.Has("map") ? io.FailOn(args.options.at("map"), MapErrorText(map_error))
                           : io.Fail(MapErrorText(map_error));
  }
  if (follow) return Follow(run, io);
  LevelPictures pictures;
  if (!ReadKinds(run, &pictures, io)) return kExitFailure;
  return DrawFrame(run, pictures, false, io) ? kExitSuccess : kExitFailure;
}
