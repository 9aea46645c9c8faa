// The page's level beside the canvas: the store's pictures, with the one
// being edited in its place, drawn from the page's map by the same code as
// objtool level. Each time the program is about to wait for input
// (level_view::BeforeWait) it reads the store and its history again, in
// its own run, but only when the files changed since it last read them
// (FilesChanged): the editor's stroke kept as the unsaved entry, a save,
// what another tab stored. Between the moves of a stroke nothing changes,
// and nothing is read. The view only reads: it never writes a file, so it
// never reaches the browser's storage nor waits on it. Its drawing comes
// with the part of the program loaded after the first frame
// (deferred_part.h): until that is linked, nothing is drawn. The page
// (site/objedit-level.js) calls LevelViewRedraw when the map or the
// see-through colour changes, which draws from the pictures last read and
// touches no file. A level that looks as the last one did is not drawn
// again.
#include "web/level_view.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/files_changed.h"
#include "image/level.h"
#include "image/palette.h"
#include "image/palette_colours.h"
#include "store/store.h"
#include "store/store_paths.h"
#include "web/deferred_part.h"
#include "pictures/level_pictures.h"

namespace {

// The map as the page keeps it, in UTF-8; -1 while the page has none of
// its own, which then takes the default.
EM_JS(int, PageLevelMapSize, (), {
  const bytes = Module.objeditLevel.mapBytes();
  return bytes ? bytes.length : -1;
});
EM_JS(void, PageLevelDefaultMap, (const char* text), {
  Module.objeditLevel.defaultMap(UTF8ToString(text));
});
EM_JS(void, PageLevelMapRead, (char* at), { HEAPU8.set(Module.objeditLevel.mapBytes(), at); });
// Whether the page shows the level: a hidden one is neither read nor drawn.
EM_JS(int, PageLevelShown, (), { return Module.objeditLevel.shown() ? 1 : 0; });
// The player's see-through colour 0 to 15, or -1.
EM_JS(int, PageLevelTransparent, (), { return Module.objeditLevel.transparent(); });
// The colours to choose from: their names and their 0xRRGGBB.
EM_JS(void, PageLevelColour, (int index, const char* name, int rgb), {
  Module.objeditLevel.colour(index, UTF8ToString(name), rgb);
});

// `pixels`: width x height RGBA bytes, valid until the next draw.
EM_JS(void, PageLevelShow, (const uint8_t* pixels, int width, int height), {
  Module.objeditLevel.show(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                           width, height);
});
// The map's one line, or "" once it is taken again.
EM_JS(void, PageLevelRefused, (const char* line), {
  Module.objeditLevel.refused(UTF8ToString(line));
});

// What the last level was drawn from, so that an unchanged one costs no
// drawing.
struct Drawn {
  bool any = false;
  std::string map;
  int transparent = -1;
  LevelPictures pictures;
};
Drawn g_drawn;
std::vector<uint8_t> g_rgba;
// The files' count of changes when the pictures were last read.
bool g_read = false;
uint64_t g_read_at = 0;

// The store in the working folder, with the picture being edited in its
// place; a missing store draws as all black. Only read: the history is
// opened as a reader, which makes and mends nothing.
LevelPictures CurrentPictures() {
  LevelPictures pictures;
  StorePictures kinds{};
  Failure failure;
  struct stat store {};
  if (ReadStoreAt(kStoreName, &kinds, nullptr, &failure)) pictures.kinds = kinds;
  stat(kStoreName, &store);
  std::string canonical;
  StoreHistory history;
  if (CanonicalStorePath(kStoreName, &canonical, &failure) &&
      history.OpenToRead(canonical, &failure) && history.exists()) {
    TakeEditedPicture(history, store, &pictures);
  }
  return pictures;
}

// Draws the level from `pictures` when anything it is drawn from changed.
void Draw(const LevelPictures& pictures) {
  if (!g_drawn.any) {
    for (int index = 0; index < kPaletteColourCount; ++index) {
      PageLevelColour(index, kPaletteLabels[index], static_cast<int>(PaletteArgb(index) & 0xFFFFFF));
    }
  }
  const int map_size = PageLevelMapSize();
  if (map_size < 0) PageLevelDefaultMap(kDefaultLevelMap);
  std::string map_text(map_size < 0 ? kDefaultLevelMap
                                    : std::string(static_cast<size_t>(map_size), '\0'));
  if (map_size >= 0) PageLevelMapRead(map_text.data());
  const int transparent = PageLevelTransparent();
  if (g_drawn.any && map_text == g_drawn.map && transparent == g_drawn.transparent &&
      pictures == g_drawn.pictures) {
    return;
  }
  const bool map_changed = !g_drawn.any || map_text != g_drawn.map;
  g_drawn = Drawn{true, map_text, transparent, pictures};
  LevelMap map;
  MapError error;
  if (!ParseLevelMap(map_text, &map, &error)) {
    PageLevelRefused(MapErrorText(error).c_str());
    return;
  }
  if (map_changed) PageLevelRefused("");
  const LevelImage image(map, pictures, LevelLook{1, transparent});
  const std::vector<uint8_t> indices = image.Pixels();
  g_rgba.resize(indices.size() * 4);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint32_t argb = PaletteArgb(indices[i]);
    g_rgba[i * 4 + 0] = static_cast<uint8_t>(argb >> 16);
    g_rgba[i * 4 + 1] = static_cast<uint8_t>(argb >> 8);
    g_rgba[i * 4 + 2] = static_cast<uint8_t>(argb);
    g_rgba[i * 4 + 3] = 0xFF;
  }
  PageLevelShow(g_rgba.data(), static_cast<int>(image.width()), static_cast<int>(image.height()));
}

}  // namespace

namespace level_view {

void DrawLevel(bool read_files) {
  if (read_files) {
    Draw(CurrentPictures());
  } else if (g_drawn.any) {
    Draw(g_drawn.pictures);
  }
}

void BeforeWait() {
  // a hidden level is neither read nor drawn; shown again, it reads
  // whatever changed while it was hidden
  if (!deferred_part::Linked() || !PageLevelShown()) return;
  const uint64_t changes = FilesChanged();
  if (g_read && changes == g_read_at) return;
  g_read = true;
  g_read_at = changes;
  DrawLevel(true);
}

}  // namespace level_view

// The map or the colour changed: drawn again from what was last read.
extern "C" EMSCRIPTEN_KEEPALIVE void LevelViewRedraw() {
  if (deferred_part::Linked() && PageLevelShown()) level_view::DrawLevel(false);
}
