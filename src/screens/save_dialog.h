// The save dialog that ends editing: asks which kind the picture is and
// saves it into the store in that kind's place.
#pragma once

#include <string>

#include "screens/next.h"
#include "store/object_image.h"
#include "store/store.h"

class UnsavedPicture;

// Shows "What is it?" and the kind buttons. A press on a kind button saves
// the picture into `store` and ends the program; a key ends it without
// saving, keeping the picture in the store's history unless it is
// `untouched` (the picture the editor started from). Hands on to the end
// in every case. `unsaved` (if given) holds the picture until it is saved
// or kept in the history otherwise. A picture started from `kind` (-1: a
// new one) is kept in the history as that kind's.
Next SaveDialog(const ObjectImage& picture, const std::string& store = kStoreName,
                bool untouched = false, UnsavedPicture* unsaved = nullptr, int kind = -1);
