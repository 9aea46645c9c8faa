// The save dialog that ends editing: asks which kind the picture is and
// saves it into the store in that kind's place.
#pragma once

#include "screens/next.h"
#include "store/object_image.h"

// Shows "What is it?" and the kind buttons. A press on a kind button saves
// the picture and ends the program; a key ends it without saving. Hands on
// to the end in every case.
Next SaveDialog(const ObjectImage& picture);
