#include "store/unsaved_picture.h"

#include "files/file_system.h"
#include "store/store.h"
#include "store/store_paths.h"

bool UnsavedPicture::Update(const ObjectImage& picture, int kind, Failure* failure) {
  Failure unused;
  if (!failure) failure = &unused;
  // the same picture is not written again while its entry is there; one
  // removed meanwhile (by hand, or past its age) is written anew, so that
  // a hint never names an entry that is gone
  if (!entry_.empty() && picture == kept_ && history_.Holds(entry_)) return true;
  // in all three places, as a picture left without a kind is kept
  const std::string text = StoreText({picture, picture, picture});
  // held where the platform needs it before any file is made: the history
  // may be out of reach
  HoldWorkInProgress(text.data(), text.size());
  if (!history_.exists()) {
    std::string canonical;
    if (!CanonicalStorePath(store_, &canonical, failure) || !history_.Open(canonical, true, failure))
      return false;
  }
  if (!history_.KeepUnsaved(EntryContent{-1, &text}, kind, &entry_, failure)) return false;
  kept_ = picture;
  return true;
}

void UnsavedPicture::Drop() {
  if (entry_.empty()) return;
  Failure unused;
  // one left behind is listed as unsaved, and kept as long as an unsaved
  // entry outlives its run
  history_.Remove(entry_, &unused);
  entry_.clear();
}
