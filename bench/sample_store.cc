/*
 * Computes every cell of the sample pictures from one formula and saves them as a store, so that a
 * benchmark can check a loaded cell against the same formula.
 */
#include "sample_store.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/store.h"

// Kind 2, cell 7: 7 * 5 = 35, and 35 % 16 gives 3.
int SampleCell(int kind, int cell) { return (cell * (kind + 3)) % 16; }

void WriteSampleStore() {
  StorePictures pictures;
  for (int kind = 0; kind < kKindCount; ++kind)
    for (int cell = 0; cell < kImageCells; ++cell) pictures[kind][cell] = SampleCell(kind, cell);
  const SaveReport report = SaveStoreAt(kStoreName, pictures);
  if (!report.saved()) {
    std::fprintf(stderr, "objedit_bench: cannot write the sample store: %s\n",
                 Reason(*report.failure).c_str());
    std::abort();
  }
}
