// Saves one picture into "objects" in the working directory, for the tests
// that watch, interrupt or restrict a save from outside the process.
//
//   store_save_helper save KIND VALUE [WAIT]  the real save, waiting at most
//                                             WAIT ms for another save
//   store_save_helper naive KIND VALUE        a truncate-and-write save, which
//                                             the fault tests must catch
//
// KIND is 0 wall, 1 floor, 2 player; the picture has every cell VALUE.
// What the save did goes to standard error in objedit's lines.
// The save lies between two access() calls on the names "store-save-begins"
// and "store-save-ends", which mark it in a system call trace.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/objedit_lines.h"
#include "store/store.h"

namespace {

bool NaiveSave(ObjectKind kind, const ObjectImage& edited) {
  StorePictures pictures;
  int integers;
  Failure unread;
  ReadStoreAt(kStoreName, &pictures, &integers, &unread);
  pictures[static_cast<int>(kind)] = edited;
  std::string text = StoreText(pictures);
  int fd = open(kStoreName, O_WRONLY | O_CREAT | O_TRUNC, 0664);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "naive save failed\n");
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
  settings.waiting = [](const std::string& store) {
    std::fprintf(stderr, "%s\n", WaitingLine(store).c_str());
  };
  if (argc == 5) settings.lock_wait = std::chrono::milliseconds(std::atoi(argv[4]));

  access("store-save-begins", F_OK);
  if (mode == "naive") {
    const bool saved = NaiveSave(kind, edited);
    access("store-save-ends", F_OK);
    return saved ? 0 : 1;
  }
  const SaveReport report = RewriteStore(kind, edited, settings);
  access("store-save-ends", F_OK);
  const std::string message = SaveMessage(report);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return report.saved() ? 0 : 1;
}
