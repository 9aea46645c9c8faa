// A fresh folder for one test, made the working directory while it lives
// and removed with everything in it afterwards. HOME and XDG_STATE_HOME
// point into folders of its own beside it meanwhile, so that the histories
// the saves keep stay out of the machine's home and out of the folder.
#pragma once

#include <string>

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // HOME and XDG_STATE_HOME while the folder lives.
  const std::string& home() const { return home_; }
  const std::string& state() const { return state_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string top_;  // holds the folder, the home and the state folder
  std::string path_;
  std::string home_;
  std::string state_;
  std::string old_cwd_;
  std::string old_home_;
  std::string old_state_;
  bool had_home_ = false;
  bool had_state_ = false;
};

// Whole-file helpers for fixtures.
std::string ReadFileOrDie(const std::string& path);
void WriteFileOrDie(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);
// Removes a folder and everything in it.
void RemoveTree(const std::string& path);
