// The save, run in this process: what it writes, what it keeps, what it
// refuses, and two processes saving at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "store/store_paths.h"
#include "store/unsaved_picture.h"
#include "support/temp_dir.h"

namespace {

class StoreSave : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
  const StorePictures pictures_ = DistinctPictures();
};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST_F(StoreSave, EachKindReplacesOnlyItsPicture) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    WriteFileOrDie(kStoreName, StoreText(pictures_));
    ObjectImage edited = Filled(12);
    ASSERT_TRUE(Saved(RewriteStore(static_cast<ObjectKind>(kind), edited)));
    StorePictures expected = pictures_;
    expected[kind] = edited;
    EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected)) << "kind " << kind;
  }
}

TEST_F(StoreSave, FloorChangesOnlyLines193To384) {
  const std::string old_text = StoreText(pictures_);
  WriteFileOrDie(kStoreName, old_text);
  ObjectImage edited;
  for (int i = 0; i < kImageCells; ++i) edited[i] = (pictures_[1][i] + 1) % 16;
  ASSERT_TRUE(Saved(RewriteStore(ObjectKind::floor, edited)));
  const std::string new_text = ReadFileOrDie(kStoreName);
  ASSERT_EQ(new_text.back(), '\n');
  std::vector<std::string> old_lines = Lines(old_text), new_lines = Lines(new_text);
  ASSERT_EQ(new_lines.size(), 576u);
  for (int line = 1; line <= 576; ++line) {
    if (line >= 193 && line <= 384) {
      EXPECT_EQ(new_lines[line - 1], std::to_string(edited[line - 193])) << "line " << line;
      EXPECT_NE(new_lines[line - 1], old_lines[line - 1]) << "line " << line;
    } else {
      EXPECT_EQ(new_lines[line - 1], old_lines[line - 1]) << "line " << line;
    }
  }
}

TEST_F(StoreSave, FirstSaveCreatesStoreUnderUmask) {
  mode_t old = umask(027);
  const SaveReport report = RewriteStore(ObjectKind::player, Filled(5));
  umask(old);
  ASSERT_TRUE(Saved(report));
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText({Filled(0), Filled(0), Filled(5)}));
  EXPECT_EQ(StatOf(kStoreName).st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
}

TEST_F(StoreSave, WritesBackWhatItReadsAndDropsTheRest) {
  StorePictures pictures = pictures_;
  pictures[0][0] = -1;
  pictures[2][5] = 1000;
  pictures[2][6] = INT32_MIN;
  // loose white space, and text after the 576th integer
  std::string loose;
  for (const std::string& line : Lines(StoreText(pictures))) loose += "\t" + line + "  ";
  loose += "77 junk\n";
  WriteFileOrDie(kStoreName, loose);
  ASSERT_TRUE(Saved(RewriteStore(ObjectKind::floor, Filled(3))));
  pictures[1] = Filled(3);
  const std::string text = ReadFileOrDie(kStoreName);
  EXPECT_EQ(text, StoreText(pictures));
  EXPECT_EQ(Lines(text)[0], "-1");
}

TEST_F(StoreSave, UnreadCellsOfShortStoreBecomeZero) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::to_string(pictures_[i / kImageCells][i % kImageCells]) + " ";
  text += "oops 4 4 4";
  WriteFileOrDie(kStoreName, text);
  ASSERT_TRUE(Saved(RewriteStore(ObjectKind::player, Filled(8))));
  StorePictures expected{};
  expected[0] = pictures_[0];
  for (int i = 0; i < 300 - kImageCells; ++i) expected[1][i] = pictures_[1][i];
  expected[2] = Filled(8);
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

TEST_F(StoreSave, KeepsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0666, 0604}) {
    WriteFileOrDie(kStoreName, StoreText(pictures_));
    ASSERT_EQ(chmod(kStoreName, mode), 0);
    ino_t old_inode = StatOf(kStoreName).st_ino;
    ASSERT_TRUE(Saved(RewriteStore(ObjectKind::wall, Filled(1))));
    struct stat st = StatOf(kStoreName);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_NE(st.st_ino, old_inode);  // a new file took the store's place
  }
}

TEST_F(StoreSave, KeepsOwnerWherePermitted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give the new store another owner";
  WriteFileOrDie(kStoreName, StoreText(pictures_));
  ASSERT_EQ(chown(kStoreName, 65534, 65534), 0);
  ASSERT_EQ(chmod(kStoreName, 0640), 0);
  ASSERT_TRUE(Saved(RewriteStore(ObjectKind::wall, Filled(1))));
  struct stat st = StatOf(kStoreName);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(StoreSave, SymbolicLinkStaysALink) {
  ASSERT_EQ(mkdir("data", 0775), 0);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, target
    const char* file;                                       // the file that gets the content
    bool exists;
  } cases[] = {
      {"relative", {{"objects", "data/real"}}, "data/real", true},
      {"absolute", {{"objects", dir_.File("data/real")}}, "data/real", true},
      {"chain", {{"objects", "data/link"}, {"data/link", "real"}}, "data/real", true},
      {"dangling", {{"objects", "data/new"}}, "data/new", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) WriteFileOrDie(c.file, StoreText(pictures_));
    for (const auto& [link, target] : c.links) ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Saved(RewriteStore(ObjectKind::floor, Filled(14))));
    StorePictures expected = c.exists ? pictures_ : StorePictures{};
    expected[1] = Filled(14);
    EXPECT_EQ(ReadFileOrDie(c.file), StoreText(expected));
    for (const auto& [link, target] : c.links) {
      char buffer[PATH_MAX];
      ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
      ASSERT_GT(n, 0) << link << " is no longer a link";
      EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), target);
    }
    // nothing left over beside the link or the target
    std::vector<std::string> in_data = FolderEntries("data");
    for (const std::string& name : in_data) EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"data", "objects"}));
    for (const auto& [link, target] : c.links) unlink(link.c_str());
    unlink(c.file);
  }
}

TEST_F(StoreSave, RefusesTargetsThatAreNotFiles) {
  ASSERT_EQ(mkdir("folder", 0775), 0);
  ASSERT_EQ(mkfifo("fifo", 0664), 0);
  const struct {
    const char* name;
    const char* make;  // what "objects" is made as
    Step step;
  } cases[] = {
      {"directory", "dir", Step::kIsDirectory},
      {"link to a directory", "link:folder", Step::kIsDirectory},
      {"link to a fifo", "link:fifo", Step::kNotRegular},
      {"fifo", "fifo", Step::kNotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string make = c.make;
    if (make == "dir") {
      ASSERT_EQ(mkdir(kStoreName, 0775), 0);
    } else if (make == "fifo") {
      ASSERT_EQ(mkfifo(kStoreName, 0664), 0);
    } else {
      ASSERT_EQ(symlink(make.substr(5).c_str(), kStoreName), 0);
    }
    std::vector<std::string> before = FolderEntries(".");
    const SaveReport report = RewriteStore(ObjectKind::wall, Filled(1));
    ASSERT_FALSE(report.saved());
    EXPECT_EQ(report.failure->step, c.step);
    EXPECT_EQ(report.failure->path, kStoreName);
    EXPECT_EQ(report.failure->error, 0);
    EXPECT_FALSE(report.picture_entry.empty()) << "the picture is kept in the history";
    EXPECT_EQ(FolderEntries("."), before);
    EXPECT_TRUE(FolderEntries("folder").empty());
    if (make == "dir") {
      ASSERT_EQ(rmdir(kStoreName), 0);
    } else {
      ASSERT_EQ(unlink(kStoreName), 0);
    }
  }
}

// A store whose folder is missing: the save fails and says so, and the
// picture is kept in the history all the same.
TEST_F(StoreSave, MissingFolderIsReportedAndThePictureKept) {
  const struct {
    const char* store;
    bool link;  // reached through a link named objects
    int error;
  } cases[] = {{"gone/objects", true, ENOENT},
               {"gone/objects", false, ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    const std::string store = c.link ? kStoreName : c.store;
    if (c.link) {
      ASSERT_EQ(symlink(c.store, kStoreName), 0);
    }
    const SaveReport report = RewriteStore(ObjectKind::wall, Filled(1), {}, store);
    ASSERT_FALSE(report.saved());
    EXPECT_EQ(report.failure->step, Step::kFolder);
    EXPECT_EQ(report.failure->path, store);
    EXPECT_EQ(report.failure->error, c.error);
    EXPECT_FALSE(report.picture_entry.empty());
    EXPECT_FALSE(report.picture_failure) << *report.picture_failure;
    if (c.link) {
      ASSERT_EQ(unlink(kStoreName), 0);
    }
  }
}

// A FILE argument, for objedit and objtool alike: a folder, or what names
// one by its form whether it is there or not, means its "objects"; so a
// save into a missing folder fails for want of it and keeps the picture.
TEST_F(StoreSave, FileArgumentNamesTheStoreOfAFolder) {
  ASSERT_EQ(mkdir("game", 0755), 0);
  WriteFileOrDie("a file", "");
  const struct {
    const char* file;
    const char* store;
  } cases[] = {
      {"objects", "objects"},
      {"game", "game/objects"},
      {"game/", "game/objects"},
      {"game/level", "game/level"},
      {"missing", "missing"},
      {"missing/", "missing/objects"},
      {"a/nothere/", "a/nothere/objects"},
      {"game/nothere//", "game/nothere//objects"},
      {"missing/.", "missing/./objects"},
      {"missing/..", "missing/../objects"},
      {".", "./objects"},
      {"/", "/objects"},
      {"a file", "a file"},
      {"a file/", "a file/objects"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(StoreOfArgument(c.file), c.store);
  }
  // the missing folder's store: told as missing, and the picture kept
  const SaveReport report = RewriteStore(ObjectKind::wall, Filled(1), {}, StoreOfArgument("new/"));
  ASSERT_FALSE(report.saved());
  EXPECT_EQ(report.failure->step, Step::kFolder);
  EXPECT_EQ(report.failure->path, "new/objects");
  EXPECT_EQ(report.failure->error, ENOENT);
  EXPECT_FALSE(report.picture_entry.empty());
}

// A save removes only the new files that a save of this store made and
// left when it was killed: its exact name, of a process that is gone.
TEST_F(StoreSave, RemovesOnlyFilesLeftByAKilledSave) {
  // a process that is gone, and one that is there
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  const std::string there = std::to_string(getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".objects.new-" + gone + "-0", true},
      {".objects.new-" + gone + "-17", true},
      {".objects.new-" + there + "-0", false},  // a save still writing
      {".objects.new-notes.txt", false},
      {".objects.new-" + gone + "-0.txt", false},
      {".objects.new-" + gone, false},
      {".objects.new--" + gone + "-0", false},
      {".other.new-" + gone + "-0", false},
  };
  WriteFileOrDie(kStoreName, StoreText(pictures_));
  std::vector<std::string> kept = {kStoreName};
  for (const auto& c : cases) {
    WriteFileOrDie(c.name, "a user's words\n");
    if (!c.removed) kept.push_back(c.name);
  }
  ASSERT_TRUE(Saved(RewriteStore(ObjectKind::wall, Filled(2))));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FolderEntries("."), kept);
  for (const std::string& name : kept) {
    if (name != kStoreName) {
      EXPECT_EQ(ReadFileOrDie(name), "a user's words\n") << name;
    }
  }
}

// Any name the file system takes saves, however long: the new file's name
// stays within the limit on a name.
TEST_F(StoreSave, TheLongestNamesSave) {
  for (const size_t length : {size_t{240}, size_t{250}, size_t{NAME_MAX}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    WriteFileOrDie(name, StoreText(pictures_));
    const SaveReport report = RewriteStoreAt(name, ObjectKind::floor, Filled(6));
    ASSERT_TRUE(Saved(report));
    StorePictures expected = pictures_;
    expected[1] = Filled(6);
    EXPECT_EQ(ReadFileOrDie(name), StoreText(expected));
    EXPECT_FALSE(report.old_entry.empty());
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{name});
    ASSERT_EQ(unlink(name.c_str()), 0);
  }
}

// A store that is a symbolic link in a loop cannot be saved, but its
// picture is kept, under the link's own name, as for every failed save;
// so is the picture while it is painted.
TEST_F(StoreSave, ALinkLoopKeepsThePicture) {
  ASSERT_EQ(symlink("loop", "loop"), 0);
  const SaveReport report = RewriteStore(ObjectKind::wall, Filled(3), {}, "loop");
  ASSERT_FALSE(report.saved());
  EXPECT_EQ(report.failure->step, Step::kLink);
  EXPECT_EQ(report.failure->error, ELOOP);
  EXPECT_FALSE(report.picture_failure) << *report.picture_failure;
  ASSERT_FALSE(report.picture_entry.empty());
  EXPECT_NE(report.picture_entry.find("-discarded-wall"), std::string::npos);
  UnsavedPicture unsaved("loop");
  Failure failure;
  EXPECT_TRUE(unsaved.Update(Filled(5), -1, &failure)) << failure;
  EXPECT_FALSE(unsaved.entry().empty());
  std::string canonical;
  ASSERT_TRUE(CanonicalStorePath("loop", &canonical, &failure)) << failure;
  EXPECT_EQ(canonical, dir_.File("loop"));
}

// A path that goes through a file, or back out of a missing folder, names
// no store a save could reach: nothing is kept, neither in the history of
// the store it seems to name (lx/objects, ./objects) nor anywhere else.
TEST_F(StoreSave, APathThroughAFileKeepsNothingAnywhere) {
  ASSERT_EQ(mkdir("lx", 0755), 0);
  WriteFileOrDie("lx/afile", "");
  WriteFileOrDie("lx/objects", StoreText(pictures_));
  WriteFileOrDie(kStoreName, StoreText(pictures_));
  const struct {
    std::string file;
    int error;
  } cases[] = {{"lx/afile/..", ENOTDIR},
               {"lx/afile/", ENOTDIR},
               {"lx/afile/x/y", ENOTDIR},
               {"missing/..", ENOENT},
               {"missing/deeper/../..", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string store = StoreOfArgument(c.file);
    std::string canonical;
    Failure failure;
    ASSERT_FALSE(CanonicalStorePath(store, &canonical, &failure)) << canonical;
    EXPECT_EQ(failure.step, Step::kFolder);
    EXPECT_EQ(failure.error, c.error);
    const SaveReport report = RewriteStore(ObjectKind::wall, Filled(3), {}, store);
    EXPECT_FALSE(report.saved());
    EXPECT_TRUE(report.picture_entry.empty());
    EXPECT_TRUE(report.picture_failure);
    UnsavedPicture unsaved(store);
    EXPECT_FALSE(unsaved.Update(Filled(5), -1, &failure));
  }
  const std::string root = dir_.state() + "/objedit/history";
  if (FileExists(root)) {
    EXPECT_EQ(FolderEntries(root), std::vector<std::string>{});
  }
  EXPECT_EQ(ReadFileOrDie("lx/objects"), StoreText(pictures_));
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(pictures_));
}

TEST_F(StoreSave, SaveStoreAtReplacesAllThree) {
  WriteFileOrDie("elsewhere", "1 2 3");
  ASSERT_TRUE(Saved(SaveStoreAt("elsewhere", pictures_)));
  EXPECT_EQ(ReadFileOrDie("elsewhere"), StoreText(pictures_));
  ASSERT_TRUE(Saved(RewriteStoreAt(dir_.File("elsewhere"), ObjectKind::player, Filled(0))));
  EXPECT_EQ(ReadFileOrDie("elsewhere"), StoreText({pictures_[0], pictures_[1], Filled(0)}));
  EXPECT_FALSE(FileExists(kStoreName));
}

// Runs a save in a child whose files may grow to `limit` bytes only, and
// gives back its result: the facts of the failures of the save and of the
// picture's keeping, as "STEP ERRNO PATH" lines.
bool SaveUnderFileSizeLimit(rlim_t limit, std::string* error) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    const SaveReport report = RewriteStore(ObjectKind::floor, Filled(13));
    std::string facts;
    for (const std::optional<Failure>& failure : {report.failure, report.picture_failure}) {
      if (failure) {
        facts += std::to_string(static_cast<int>(failure->step)) + " " +
                 std::to_string(failure->error) + " " + failure->path + "\n";
      }
    }
    if (write(pipe_fds[1], facts.data(), facts.size()) < 0) _exit(3);
    _exit(report.saved() ? 0 : 1);
  }
  close(pipe_fds[1]);
  char buffer[512];
  ssize_t n;
  error->clear();
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) error->append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(StoreSave, ShortWriteLeavesOldStore) {
  // the new store is larger than the limit
  StorePictures expected = pictures_;
  expected[1] = Filled(13);
  const rlim_t new_size = StoreText(expected).size();
  const std::string old_text = StoreText(pictures_);
  WriteFileOrDie(kStoreName, old_text);
  std::string error;
  EXPECT_FALSE(SaveUnderFileSizeLimit(1000, &error));
  // nothing is written past the limit, and the picture is too large to keep
  const std::string write_failure = std::to_string(static_cast<int>(Step::kWrite)) + " " +
                                    std::to_string(EFBIG) + " ";
  const std::vector<std::string> facts = Lines(error);
  ASSERT_EQ(facts.size(), 2u) << error;
  EXPECT_EQ(facts[0], write_failure + kStoreName);
  EXPECT_EQ(facts[1].rfind(write_failure + dir_.state() + "/objedit/history/", 0), 0u) << error;
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_text);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
  // with room enough the same save succeeds
  EXPECT_TRUE(SaveUnderFileSizeLimit(new_size, &error)) << error;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

TEST_F(StoreSave, ConcurrentSavesOfDifferentKindsKeepBoth) {
  constexpr int kRounds = 150;
  WriteFileOrDie(kStoreName, StoreText({Filled(0), Filled(0), Filled(7)}));
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int kind : {0, 1}) {
    pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) != 0) _exit(4);  // both begin when the pipe closes
      for (int round = 0; round < kRounds; ++round) {
        const int32_t value = 1000 * (kind + 1) + round;
        if (!RewriteStore(static_cast<ObjectKind>(kind), Filled(value)).saved()) _exit(2);
        // until this child saves again, its picture must stay in the store
        ObjectImage mine;
        LoadImage(kind + 1, mine);
        if (mine != Filled(value)) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t pid : children) {
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a child saw its picture lost (1) or its save fail (2): status " << status;
  }
  EXPECT_EQ(ReadFileOrDie(kStoreName),
            StoreText({Filled(1000 + kRounds - 1), Filled(2000 + kRounds - 1), Filled(7)}));
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
}

}  // namespace
