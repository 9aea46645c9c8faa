// Saves one picture into "objects" in the working directory, for the tests
// that watch, interrupt or restrict a save from outside the process.
//
//   store_save_helper save KIND VALUE [WAIT]  the real save, waiting at most
//                                             WAIT ms for another save
//   store_save_helper naive KIND VALUE        a truncate-and-write save, which
//                                             the fault tests must catch
//
// KIND is 0 wall, 1 floor, 2 player; the picture has every cell VALUE.
// What the save tells goes to standard error as objedit says it.
// The save lies between two access() calls on the names "store-save-begins"
// and "store-save-ends", which mark it in a system call trace.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/store.h"

namespace {

bool NaiveSave(ObjectKind kind, const ObjectImage& edited, std::string* error) {
  StorePictures pictures;
  int integers;
  ReadStoreAt(kStoreName, &pictures, &integers, error);
  pictures[static_cast<int>(kind)] = edited;
  std::string text = StoreText(pictures);
  int fd = open(kStoreName, O_WRONLY | O_CREAT | O_TRUNC, 0664);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    *error = "naive save failed";
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: store_save_helper save|naive KIND VALUE [WAIT]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const auto kind = static_cast<ObjectKind>(std::atoi(argv[2]));
  ObjectImage edited;
  edited.fill(std::atoi(argv[3]));

  SaveSettings settings;
  settings.tell = [](const std::string& line) { std::fprintf(stderr, "objedit: %s\n", line.c_str()); };
  if (argc == 5) settings.lock_wait = std::chrono::milliseconds(std::atoi(argv[4]));

  std::string error;
  access("store-save-begins", F_OK);
  bool saved = mode == "naive" ? NaiveSave(kind, edited, &error)
                               : RewriteStore(kind, edited, &error, settings);
  access("store-save-ends", F_OK);
  if (!saved) {
    std::fprintf(stderr, "objedit: could not save the picture into objects: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
