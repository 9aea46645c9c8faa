/*
 * Saves the current console screen as an opaque 256-colour PNG.
 */
#include "display/png_file.h"
#include "display/vga.h"

bool WriteScreenPng(const std::string& path, std::string* error) {
  return WriteIndexedPng(path, kScreenWidth, kScreenHeight, ConsoleScreen(), 256, error);
}
