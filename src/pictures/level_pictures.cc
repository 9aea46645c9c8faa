/*
 * Lays the picture last kept as unsaved in the store's history over the pictures a level shows. It
 * finds the entry, drops it if it is older than the store, and otherwise puts it in its kind's
 * place or the loose one.
 */
#include "pictures/level_pictures.h"

#include <unistd.h>

#include <vector>

#include "store/store.h"

void TakeEditedPicture(const StoreHistory& history, const struct stat& store,
                       LevelPictures* pictures) {
  // an entry removed as it is read has a newer one in its place: listed again
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::vector<HistoryEntry> entries = history.Entries();
    const HistoryEntry* newest = nullptr;
    for (const HistoryEntry& entry : entries) {
      // A later match replaces an earlier one, so this relies on Entries() listing older entries
      // first.
      if (entry.reason == HistoryReason::kUnsaved) newest = &entry;
    }
    if (!newest) return;
    Failure unused;
    const int fd = history.OpenEntry(*newest, &unused);
    // After three failed opens the pictures stay as they were.
    if (fd < 0) continue;
    struct stat kept {};
    // Equal times, to the nanosecond, do not count as older, so such an entry is still shown.
    const bool older = fstat(fd, &kept) == 0 &&
                       (kept.st_mtim.tv_sec < store.st_mtim.tv_sec ||
                        (kept.st_mtim.tv_sec == store.st_mtim.tv_sec &&
                         kept.st_mtim.tv_nsec < store.st_mtim.tv_nsec));
    StorePictures held{};
    StoreReader reader(fd);
    ReadStorePictures(reader, &held);  // the same picture in all three places
    close(fd);
    if (older) return;
    if (newest->kind >= 0 && newest->kind < kKindCount) {
      pictures->kinds[newest->kind] = held[0];
    } else {
      pictures->loose = held[0];
    }
    return;
  }
}

