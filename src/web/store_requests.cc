// The page's buttons on the store: a chosen file opened as the store, the
// sheet that objtool export writes, and the store's history listed and put
// back, as objtool history and restore do it.
#include "web/store_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/byte_source.h"
#include "store/store.h"
#include "store/store_reader.h"
#include "objtool/history_commands.h"
#include "web/store_upload.h"

namespace {

// "N" or "N KIND" (wall, floor, player): the entry N put back, whole or as
// that kind's picture.
page_requests::Reply Restore(const std::string& argument) {
  const size_t space = argument.find(' ');
  const std::string entry = argument.substr(0, space);
  const std::string kind_name = space == std::string::npos ? "" : argument.substr(space + 1);
  int kind = -1;
  for (int k = 0; k < kKindCount; ++k)
    if (kind_name == kKindNames[k]) kind = k;
  if (!kind_name.empty() && kind < 0) return {false, "objedit: not a kind: " + kind_name};
  TextGathered out, err;
  const int status = RunRestore(entry, kStoreName, kind, true, out, err);
  return {status == 0, out.text() + err.text()};
}

// The sheet export writes at scale 1: wall, floor and player side by side,
// 48 x 12 colours 0 to 15, row by row, as numbers for the page to draw.
page_requests::Reply Sheet() {
  const int fd = open(kStoreName, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return {false, "objedit: there is no store yet: save a picture first"};
  if (fd < 0) return {false, std::string("objedit: no sheet: ") + std::strerror(errno)};
  StorePictures pictures{};
  ByteSource source(fd, 0);
  StoreReader in(source);
  ReadStorePictures(in, &pictures);
  const int error = in.read_error();
  close(fd);
  if (error != 0) return {false, std::string("objedit: no sheet: ") + std::strerror(error)};
  std::string text;
  for (int row = 0; row < kImageRows; ++row) {
    for (int kind = 0; kind < kKindCount; ++kind) {
      for (int column = 0; column < kImageColumns; ++column) {
        const int32_t value = pictures[kind][CellIndex(column, row)];
        if (!IsPaletteColour(value))
          return {false, std::string("objedit: the ") + kKindNames[kind] + " picture holds " +
                             std::to_string(value) + ", which is no colour 0 to 15: no sheet"};
        text += std::to_string(value) + ' ';
      }
    }
  }
  return {true, text};
}

}  // namespace

page_requests::Reply ServeStoreRequest(const std::string& verb, const std::string& argument) {
  if (verb == "open") {
    // "FILE SIZE NAME": the chosen file in memory ("-" for none lent), its
    // size, and its name
    const size_t space = argument.find(' ');
    const size_t second = space == std::string::npos ? space : argument.find(' ', space + 1);
    if (second == std::string::npos) return {false, "objedit: the page's upload names no file"};
    const std::string file = argument.substr(0, space);
    const uint64_t size = std::strtoull(argument.c_str() + space + 1, nullptr, 10);
    return OpenChosenStore(file == "-" ? "" : file, size, argument.substr(second + 1));
  }
  if (verb == "history") {
    TextGathered out, err;
    // the rows alone: the paths of the program's memory mean nothing to a user
    const int status = RunHistory(kStoreName, true, out, err, false);
    return {status == 0, out.text() + err.text()};
  }
  if (verb == "restore") return Restore(argument);
  if (verb == "sheet") return Sheet();
  return {false, "objedit: the page asked for " + verb + ", which it does not know"};
}
