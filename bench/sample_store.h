// A store with three different pictures for the benchmarks to read.
#pragma once

// Writes a complete store "objects" into the working directory, with three
// different pictures, so that loads and previews read real data.
void WriteSampleStore();
// The value of one cell of the sample store's picture of `kind`.
int SampleCell(int kind, int cell);
