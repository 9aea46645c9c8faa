// objtool git-setup, which sets up git to merge and diff the store through
// objtool, in real repositories inside the test's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "objtool/git/git_fixtures.h"
#include "objtool/tool_fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

TEST(ObjtoolGitSetup, PrintsWithoutChangingAnythingAndWritesWhenAsked) {
  ScopedTempDir folder;
  ASSERT_EQ(Git("mkdir -p home && git init -q repo", folder.path()).exit_code(), 0);
  const ProgramRun printed = Git("cd repo && objtool git-setup", folder.path());
  EXPECT_EQ(printed.exit_code(), 0) << printed.err;
  // the driver gets its file names after "--", the merge of two merge
  // bases its own driver, and the limits of a driver are told
  for (const char* line :
       {"  git config merge.objects.driver 'objtool merge -- %O %A %B %P'\n",
        "  git config merge.objects.recursive 'objects-base'\n",
        "  git config merge.objects-base.driver 'objtool merge --virtual-base -- %O %A %B %P'\n",
        "  git config diff.objects.textconv 'objtool show --plain'\n",
        "  git config diff.objects.xfuncname '^(wall|floor|player)$'\n",
        "  git config diff.objects.binary 'true'\n",
        "# - git merge -s resolve and octopus merges never run it: they merge the\n",
        "# - -X ours and -X theirs do not reach it",
        "# - Patches are binary (diff.objects.binary)", "git diff --binary",
        "# - git merge-tree and a bare repository have no store to restore into",
        "# - git finds objtool on PATH"}) {
    EXPECT_NE(printed.out.find(line), std::string::npos) << line << " in\n" << printed.out;
  }
  const std::string settings = "cd repo && git config --get-regexp '^(merge|diff)\\.objects\\.' || true";
  EXPECT_EQ(Git(settings, folder.path()).out, "");
  EXPECT_FALSE(FileExists(folder.path() + "/repo/.gitattributes"));

  // what it prints, run by the shell, is what --write does
  WriteFileOrDie(folder.path() + "/repo/.gitattributes", "*.png binary\n");
  ASSERT_EQ(Git("cd repo && objtool git-setup | sh", folder.path()).exit_code(), 0);
  const std::string by_shell = Git(settings, folder.path()).out;
  const std::string attributes = ReadFileOrDie(folder.path() + "/repo/.gitattributes");
  ASSERT_EQ(Git("rm -rf repo && git init -q repo", folder.path()).exit_code(), 0);
  // without a newline at its end, the line still goes on a line of its own
  WriteFileOrDie(folder.path() + "/repo/.gitattributes", "*.png binary");
  for (int time = 0; time < 2; ++time) {
    // from a folder inside the repository; a second time adds nothing
    const ProgramRun written =
        Git("mkdir -p repo/art && cd repo/art && objtool git-setup --write", folder.path());
    EXPECT_EQ(written.exit_code(), 0) << written.err;
    EXPECT_EQ(written.err, "") << "objtool is on PATH";
    EXPECT_NE(written.out.find(time == 0 ? ": added objects" : ": has already objects"),
              std::string::npos)
        << written.out;
  }
  EXPECT_EQ(Git(settings, folder.path()).out, by_shell);
  EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/.gitattributes"), attributes);
  EXPECT_EQ(attributes, "*.png binary\nobjects merge=objects diff=objects\n");
  EXPECT_EQ(Git("cat home/.gitconfig 2>/dev/null || true", folder.path()).out, "")
      << "the global configuration changed";

  const ProgramRun outside = Git("mkdir -p none && cd none && GIT_CEILING_DIRECTORIES=\"$PWD/..\" "
                                 "objtool git-setup --write",
                                 folder.path());
  EXPECT_EQ(outside.exit_code(), 1);
  EXPECT_NE(outside.err.find("objtool: git-setup --write works in a git repository"),
            std::string::npos)
      << outside.err;
  // git needs objtool on PATH to run the driver, and the user is told
  const ProgramRun unreachable = Git(
      "mkdir -p bin && ln -s \"$(command -v git)\" bin/git && cd repo && "
      "PATH=\"$PWD/../bin\" \"$OBJTOOL\" git-setup --write",
      folder.path());
  EXPECT_EQ(unreachable.exit_code(), 0) << unreachable.err;
  EXPECT_NE(unreachable.err.find("objtool: note: objtool is not on PATH here"), std::string::npos)
      << unreachable.err;
  const ProgramRun no_git =
      Git("cd repo && PATH=/nonexistent \"$OBJTOOL\" git-setup --write", folder.path());
  EXPECT_EQ(no_git.exit_code(), 1);
  EXPECT_EQ(no_git.err, "objtool: cannot run git: No such file or directory\n");
}

// What git-setup prints, run by sh, and --write, each run twice on the
// .gitattributes a team may have: the driver is set for "objects", every
// other rule is kept, line ends stay as the file has them, the line is
// never doubled, and a linked file keeps its link.
TEST(ObjtoolGitSetup, SafeOnAnyAttributesFile) {
  const std::string line = "objects merge=objects diff=objects";
  struct Case {
    const char* name;
    const char* before;  // nullptr: no .gitattributes
    std::string after;
    bool linked;  // .gitattributes links to shared/attributes
  } cases[] = {
      {"none", nullptr, line + "\n", false},
      {"no final newline", "*.png binary", "*.png binary\n" + line + "\n", false},
      {"CR LF", "*.png binary\r\n*.psd -diff\r\n", "*.png binary\r\n*.psd -diff\r\n" + line + "\r\n",
       false},
      {"CR LF, no final line end", "*.png binary\r\n*.psd -diff",
       "*.png binary\r\n*.psd -diff\r\n" + line + "\r\n", false},
      {"set up already", "*.png binary\nobjects merge=objects diff=objects\n",
       "*.png binary\nobjects merge=objects diff=objects\n", false},
      {"a link", "*.png binary\n", "*.png binary\n" + line + "\n", true},
  };
  const char* ways[] = {"objtool git-setup | sh", "objtool git-setup --write >/dev/null"};
  for (const Case& c : cases) {
    for (const char* way : ways) {
      SCOPED_TRACE(std::string(c.name) + " by " + way);
      ScopedTempDir folder;
      ASSERT_EQ(Git("mkdir -p home && git init -q repo && mkdir repo/shared", folder.path()).exit_code(),
                0);
      const std::string file = folder.path() + (c.linked ? "/repo/shared/attributes" : "/repo/.gitattributes");
      if (c.before) WriteFileOrDie(file, c.before);
      if (c.linked) {
        ASSERT_EQ(Shell("ln -s shared/attributes repo/.gitattributes", folder.path()).exit_code(), 0);
      }
      const std::string twice = std::string("cd repo/shared && ") + way + " && " + way;
      const ProgramRun run = Git(twice, folder.path());
      // git reads no linked .gitattributes, so --write finds the line not in effect
      const bool unread = c.linked && std::string(way).find("--write") != std::string::npos;
      ASSERT_EQ(run.exit_code(), unread ? 1 : 0) << run.output;
      // the printed commands run silently, also where no .gitattributes is
      if (!unread && !c.linked) {
        EXPECT_EQ(run.out + run.err, "");
      }
      EXPECT_EQ(ReadFileOrDie(file), c.after);
      if (c.linked) {
        EXPECT_EQ(Shell("test -L repo/.gitattributes", folder.path()).exit_code(), 0)
            << "the link became a file";
        // git reads no linked .gitattributes, and the user is told
        EXPECT_NE(run.err.find("a symbolic link, which git does not read"), std::string::npos)
            << run.err;
        if (unread) {
          EXPECT_NE(run.err.find("objtool: shared/objects: the merge driver is not in effect: git "
                                 "gives it merge unspecified, as .gitattributes is a symbolic link"),
                    std::string::npos)
              << run.err;
        }
        continue;
      }
      const ProgramRun attributes =
          Git("cd repo && git check-attr merge diff -- objects a.png a.psd", folder.path());
      EXPECT_NE(attributes.out.find("objects: merge: objects\nobjects: diff: objects\n"),
                std::string::npos)
          << attributes.out;
      if (c.before && std::string(c.before).find("*.png binary") != std::string::npos) {
        EXPECT_NE(attributes.out.find("a.png: merge: unset\na.png: diff: unset\n"), std::string::npos)
            << attributes.out;
      }
      if (c.before && std::string(c.before).find("*.psd -diff") != std::string::npos) {
        EXPECT_NE(attributes.out.find("a.psd: diff: unset\n"), std::string::npos) << attributes.out;
      }
    }
  }
}

}  // namespace

// A clone carries .gitattributes but not the settings that define the
// driver, so git would merge its store line by line: the first objtool
// command there says so, once, and names the command that sets it up. A
// store committed as a link whose target the attributes do not name is
// told the same way.
TEST(ObjtoolGitSetup, AFreshCloneWithoutTheDriverIsToldOnce) {
  ScopedTempDir folder;
  WriteFileOrDie(folder.path() + "/store", StoreText(PalettePictures()));
  ASSERT_EQ(Git("mkdir -p home && git init -q -b main origin && cd origin\n"
                "objtool git-setup --write >/dev/null\n"
                "cp ../store objects && mkdir art && cp ../store art/sprites && git add . && "
                "git commit -q -m store\n"
                "cd .. && git clone -q origin clone\n",
                folder.path())
                .exit_code(),
            0);
  // a folder's real path, as the line names the work tree
  const auto real = [&folder](const std::string& name) {
    const std::string out = Git("cd " + name + " && pwd -P", folder.path()).out;
    return out.substr(0, out.size() - 1);
  };
  const std::string told =
      "objtool: note: " + real("clone") +
      ": .gitattributes names the merge driver \"objects\" for the store, but this clone has none "
      "set, so git merges it line by line and can move its cells: run objtool git-setup --write "
      "there (told once)\n";
  struct Step {
    const char* where;
    const char* command;
    std::string err;
  } steps[] = {
      {"origin", "objtool check", ""},     // set up: nothing to tell
      {"clone", "objtool check", told},    // the first command in the clone
      {"clone", "objtool check", ""},      // once
      {"clone", "objtool show --plain >/dev/null", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.where) + ": " + step.command);
    const ProgramRun run = Git(std::string("cd ") + step.where + " && " + step.command, folder.path());
    EXPECT_EQ(run.exit_code(), 0) << run.output;
    EXPECT_EQ(run.err, step.err);
  }
  // what it warns of: git's line merge in the clone, exit 0 and no word
  EXPECT_EQ(Git("cd clone && git config --get merge.objects.driver || true", folder.path()).out, "");

  // a store that is a link to a file the attributes do not name
  ASSERT_EQ(Git("cd origin && mkdir game && ln -s ../art/sprites game/objects && "
                "git add . && git commit -q -m link",
                folder.path())
                .exit_code(),
            0);
  const ProgramRun linked = Git("cd origin/game && objtool check && objtool check", folder.path());
  EXPECT_EQ(linked.exit_code(), 0) << linked.output;
  EXPECT_EQ(linked.err, "objtool: note: objects is a link to art/sprites, which .gitattributes gives no "
                        "merge=objects, so git merges it line by line and can move its cells: add the "
                        "line \"/art/sprites merge=objects diff=objects\" to " +
                            real("origin") + "/.gitattributes (told once)\n");
}

// --write checks that git gives the store the driver: a line that overrides
// the set-up's is named, file and line, and the exit is 1, also when the
// set-up's line is there already.
TEST(ObjtoolGitSetup, WriteNamesTheLineThatOverridesIt) {
  const std::string line = "objects merge=objects diff=objects";
  struct Case {
    const char* name;
    const char* file;  // from the repository's top
    std::string text;
    const char* store;  // from the top: where git-setup runs, or a store git tracks
    std::string named;
  } cases[] = {
      {"a later line of .gitattributes", ".gitattributes", line + "\nobjects binary\n", "objects",
       "objects: the merge driver is not in effect: git gives it merge unset, from "
       ".gitattributes:2: objects binary, which overrides"},
      {"a folder's .gitattributes", "art/.gitattributes", "* binary\n", "art/objects",
       "art/objects: the merge driver is not in effect: git gives it merge unset, from "
       "art/.gitattributes:1: * binary, which overrides"},
      {"the clone's own attributes", ".git/info/attributes", "*.png binary\nobjects -merge\n", "objects",
       "objects: the merge driver is not in effect: git gives it merge unset, from "
       ".git/info/attributes:2: objects -merge, which overrides"},
      {"a driver of another name", ".git/info/attributes", "/art/objects merge=union\n", "art/objects",
       "art/objects: the merge driver is not in effect: git gives it merge union, from "
       ".git/info/attributes:1: /art/objects merge=union, which overrides"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    ASSERT_EQ(Git("mkdir -p home && git init -q repo && mkdir -p repo/art", folder.path()).exit_code(), 0);
    WriteFileOrDie(folder.path() + "/repo/" + c.file, c.text);
    WriteFileOrDie(folder.path() + "/repo/" + c.store, StoreText(PalettePictures()));
    // the store tracked, git-setup run at the top
    const ProgramRun run = Git(std::string("cd repo && git add ") + c.store + " && objtool git-setup --write",
                               folder.path());
    EXPECT_EQ(run.exit_code(), 1) << run.output;
    EXPECT_NE(run.err.find("objtool: " + c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.out.find("What the merge driver cannot see:"), std::string::npos) << run.out;
  }
  // with the overriding line gone, the same store gets the driver and 0
  ScopedTempDir folder;
  ASSERT_EQ(Git("mkdir -p home && git init -q repo && cd repo && mkdir art && "
                "printf '* binary\\nobjects merge=objects\\n' >art/.gitattributes && "
                "touch art/objects && git add art && objtool git-setup --write >/dev/null",
                folder.path())
                .exit_code(),
            0);
}

// After the set-up, a patch of the store is binary: git am -3, which
// places a text patch by the lines around it (in a store, rows of
// look-alike zeros), merges it through the driver instead, cell for cell.
TEST(ObjtoolGitSetup, PatchesApplyExactly) {
  // an all-black store: every row looks alike; both sides paint the wall's
  // column 1, main's cell (line 17) within the lines around side's (19),
  // so that a text patch of side finds them changed and looks further on
  const StorePictures base{};
  StorePictures main = base, side = base;
  main[0][CellIndex(1, 4)] = 4;
  side[0][CellIndex(1, 6)] = 12;
  side[1][CellIndex(0, 0)] = 9;
  StorePictures expected = main;
  expected[0][CellIndex(1, 6)] = 12;
  expected[1][CellIndex(0, 0)] = 9;
  const struct {
    const char* script;
    bool exact;
  } ways[] = {
      {"git format-patch -1 side --stdout >../patch && grep -q 'GIT binary patch' ../patch && "
       "git am -q -3 ../patch",
       true},
      // what the set-up keeps away: a text patch lands two rows down
      {"git -c diff.objects.binary=false format-patch -1 side --stdout >../patch && "
       "git am -q -3 ../patch",
       false},
      // which git rebase --apply still makes, its patches made without the
      // diff settings, as docs/objtool.md and git-setup say
      {"git checkout -q side && git rebase -q --apply main", false},
  };
  for (const auto& [way, exact] : ways) {
    SCOPED_TRACE(way);
    ScopedTempDir folder;
    WriteFileOrDie(folder.path() + "/base", StoreText(base));
    WriteFileOrDie(folder.path() + "/main", StoreText(main));
    WriteFileOrDie(folder.path() + "/side", StoreText(side));
    ASSERT_EQ(Git("mkdir -p home && git init -q -b main repo && cd repo\n"
                  "objtool git-setup --write >/dev/null\n"
                  "cp ../base objects && git add . && git commit -q -m base\n"
                  "git checkout -q -b side && cp ../side objects && git commit -q -a -m side\n"
                  "git checkout -q main && cp ../main objects && git commit -q -a -m main\n",
                  folder.path())
                  .exit_code(),
              0);
    const ProgramRun run = Git(std::string("cd repo && ") + way, folder.path());
    EXPECT_EQ(run.exit_code(), 0) << run.output;
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects") == StoreText(expected), exact);
  }
}
