// The save run as an unprivileged user, since root passes every permission
// check: read-only folders and stores, and unreadable stores.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/temp_dir.h"

namespace {

// The build passes this path in as a macro. SetUp copies the program to where the user nobody can
// run it, and the tests run that copy.
const char* const kHelper = STORE_SAVE_HELPER;
const char* const kMessageStart = "objedit: could not save the picture: objects: ";

// Only the program under test runs as nobody. The test itself stays root, so it can set modes,
// replace the store and read it back whatever the case's permissions are.
class StorePermission : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the save as the user nobody";
    if (!OnPath("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is missing";
    struct passwd* nobody = getpwnam("nobody");
    if (!nobody || !getgrnam("nogroup")) GTEST_SKIP() << "there is no user nobody or no group nogroup";
    // Only the uid is taken out, since getpwnam returns storage that a later lookup may overwrite.
    nobody_ = nobody->pw_uid;
    // the history is nobody's to write
    ASSERT_EQ(chown(dir_.state().c_str(), nobody_, static_cast<gid_t>(-1)), 0);
    // a copy of the helper where nobody may run it
    helper_ = dir_.File("store_save_helper");
    WriteFileOrDie(helper_, ReadFileOrDie(kHelper));
    // Writing the bytes does not carry over the execute permission, so it is set here.
    ASSERT_EQ(chmod(helper_.c_str(), 0755), 0);
    folder_ = dir_.File("folder");
    // The folder stays root's, so its permission bits for others are the ones that apply to
    // nobody.
    ASSERT_EQ(mkdir(folder_.c_str(), 0777), 0);
    StorePictures pictures = DistinctPictures();
    old_text_ = StoreText(pictures);
    pictures[1] = Filled(9);
    new_text_ = StoreText(pictures);
  }

  // Saves picture 1, the floor, with every cell 9. The helper writes to "objects" in its working
  // directory, hence folder_. Clearing the supplementary groups keeps root's groups from granting
  // access that the modes deny.
  ProgramRun SaveAsNobody() {
    return RunProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", helper_, "save",
                       "1", "9"},
                      folder_);
  }

  ScopedTempDir dir_;
  uid_t nobody_ = 0;
  std::string helper_;
  std::string folder_;
  std::string old_text_;
  std::string new_text_;
};

TEST_F(StorePermission, SavesOnlyWhereAllowed) {
  const struct {
    const char* name;
    mode_t folder;
    // Root owns the store, so the last octal digit decides for nobody: 0444 lets it read only,
    // 0222 write only, and 0646 both.
    int store;  // its mode, or -1 for none
    const char* error;  // nullptr: the save succeeds
  } cases[] = {
      {"read-only folder, writable store", 0555, 0666, nullptr},
      {"read-only store", 0777, 0444, "is read-only"},
      {"read-only folder and store", 0555, 0444, "is read-only"},
      {"unreadable store", 0777, 0222, "could not read: Permission denied"},
      {"read-only folder, no store", 0555, -1, "could not create: Permission denied"},
      {"writable folder, no store", 0777, -1, nullptr},
      {"writable folder, another user's store", 0777, 0646, nullptr},
  };
  const std::string store = folder_ + "/" + kStoreName;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
    // Removing the last case's store makes the next one a new file of root's, since a save may
    // have left one owned by nobody. With no store there, the failure does no harm.
    unlink(store.c_str());
    ino_t old_inode = 0;
    if (c.store >= 0) {
      WriteFileOrDie(store, old_text_);
      ASSERT_EQ(chmod(store.c_str(), static_cast<mode_t>(c.store)), 0);
      struct stat st;
      ASSERT_EQ(stat(store.c_str(), &st), 0);
      old_inode = st.st_ino;
    }
    ASSERT_EQ(chmod(folder_.c_str(), c.folder), 0);

    // The helper inherits this mask. A store created with 0666 becomes 0664 under 002, the mode
    // checked below.
    mode_t old_umask = umask(002);
    ProgramRun run = SaveAsNobody();
    umask(old_umask);

    std::vector<std::string> after = FolderEntries(folder_);
    ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
    if (c.error) {
      EXPECT_TRUE(run.exited(1)) << run.output;
      // The stamp of the history entry differs from run to run, so the output is compared with the
      // word STAMP in its place.
      EXPECT_EQ(StampsNamed(run.output), kMessageStart + std::string(c.error) +
                                             "; it is kept in the history: objtool restore STAMP\n");
      if (c.store >= 0) {
        EXPECT_EQ(ReadFileOrDie(store), old_text_);
        EXPECT_EQ(after, std::vector<std::string>{kStoreName});
      } else {
        EXPECT_TRUE(after.empty());
      }
      continue;
    }
    EXPECT_TRUE(run.exited(0)) << run.output;
    StorePictures expected = DistinctPictures();
    // With no old store to read, the other two pictures are saved as zeros.
    if (c.store < 0) expected = StorePictures{};
    expected[1] = Filled(9);
    EXPECT_EQ(ReadFileOrDie(store), StoreText(expected));
    EXPECT_EQ(after, std::vector<std::string>{kStoreName});
    struct stat st;
    ASSERT_EQ(stat(store.c_str(), &st), 0);
    if (c.store < 0) {
      EXPECT_EQ(st.st_mode & 07777, 0664u);
      EXPECT_EQ(st.st_uid, nobody_);
    } else {
      // An existing store keeps its exact mode: 0646 must not become 0644 through the mask 002.
      EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.store));
    }
    if (c.folder == 0555) {
      // Putting a new file in the store's place would change the inode and need write permission
      // on the folder.
      EXPECT_EQ(st.st_ino, old_inode) << "a read-only folder is saved into in place";
    }
  }
}

// In a folder that refuses new files the store is written in place; under
// a file size limit that the new store would pass, nothing of it changes.
TEST_F(StorePermission, InPlaceSaveUnderAFileSizeLimitLeavesTheStore) {
  if (!OnPath("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
  const std::string store = folder_ + "/" + kStoreName;
  WriteFileOrDie(store, old_text_);
  ASSERT_EQ(chmod(store.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  StorePictures larger = DistinctPictures();
  larger[1] = Filled(13);
  const std::string new_text = StoreText(larger);
  // Without this, a limit of the old size would not stop the new store.
  ASSERT_GT(new_text.size(), old_text_.size());
  // The limit holds for each file by itself, and the helper inherits it from prlimit.
  auto save = [&](size_t limit) {
    return RunProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "prlimit",
                       "--fsize=" + std::to_string(limit), helper_, "save", "1", "13"},
                      folder_);
  };

  // room for the history's copy of the old store, not for the new store
  ProgramRun run = save(old_text_.size());
  EXPECT_TRUE(run.exited(1)) << run.output;
  const std::string message = std::string(kMessageStart) +
                              "File too large (over the file size limit); "
                              "it could not be kept in the history either: ";
  // Only the start is compared; the reason that follows the last colon is left open.
  EXPECT_EQ(run.output.rfind(message, 0), 0u) << run.output;
  EXPECT_EQ(Lines(run.output).size(), 1u) << run.output;
  EXPECT_EQ(ReadFileOrDie(store), old_text_);

  // with room the same save goes through in place
  struct stat before;
  ASSERT_EQ(stat(store.c_str(), &before), 0);
  // The same save with a higher limit shows that the limit alone caused the failure above.
  run = save(new_text.size() * 3);
  EXPECT_TRUE(run.exited(0)) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadFileOrDie(store), new_text);
  struct stat after;
  ASSERT_EQ(stat(store.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{kStoreName});
}

}  // namespace
