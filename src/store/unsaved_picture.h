// The picture of this run while it is edited, kept in the store's history
// as one entry ("unsaved") that each update replaces, so that a crash or
// kill -9 loses at most the stroke in progress. When the run ends and the
// picture is saved, or kept in the history as today, the entry goes.
#pragma once

#include <string>

#include "store/object_image.h"
#include "store/store_history.h"

class UnsavedPicture {
 public:
  // For the store at `store` (as the user names it).
  explicit UnsavedPicture(std::string store) : store_(std::move(store)) {}
  UnsavedPicture(const UnsavedPicture&) = delete;
  UnsavedPicture& operator=(const UnsavedPicture&) = delete;

  // Puts `picture`, started from `kind` (-1: a new picture), in this run's
  // entry, made at the first call; a picture the same as the last one kept
  // is not written again while its entry is there. False when it could not be kept (the editor goes
  // on: the save or the key will say).
  bool Update(const ObjectImage& picture, int kind, Failure* failure = nullptr);

  // The picture is saved or kept otherwise: the entry goes.
  void Drop();

  // The entry's name in the history folder; "" while there is none.
  const std::string& entry() const { return entry_; }

 private:
  std::string store_;
  StoreHistory history_;
  std::string entry_;
  ObjectImage kept_{};
};
