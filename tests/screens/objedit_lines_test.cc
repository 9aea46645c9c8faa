// objedit's lines for what the store reports: values turned into the exact
// lines objedit ends with.
#include "screens/objedit_lines.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Entries as the history names them; the hints print their stamps.
#define STAMP "20261213T162001.123456Z"
// The literals join into one entry name. The expected hints hold the stamp without the
// "-discarded" ending.
const char* const kEntry = STAMP "-discarded";

// The reports are filled in by hand, so no disk or screen is needed to reach the rare failures.
// The expected endings such as "No space left on device" are the C library's texts for the errno
// values, in its untranslated wording.
TEST(ObjeditLines, ValuesToLines) {
  // Gives "/s/objedit: could not make the folder: Not a directory": the path, the step's phrase,
  // then the text for the errno. The rows below use it both inside reports and by pointer, where a
  // null pointer stands for a picture that was kept.
  const Failure folder_gone = MakeFailure(Step::kMakeFolder, "/s/objedit", ENOTDIR);
  SaveReport kept;
  kept.store = "objects";
  // A failed write has no phrase for its step, so the line goes straight from the store's name to
  // the errno text, unlike the folder and rename failures.
  kept.failure = MakeFailure(Step::kWrite, "objects", ENOSPC);
  // This entry's name ends in the kind, and the hint made from it needs no "--kind KIND".
  kept.picture_entry = "20261213T162001.123456Z-discarded-wall";
  SaveReport lost;
  lost.store = "objects";
  // The errno is 0, so no system text follows; the "5" becomes the line number in the message.
  lost.failure = MakeFailure(Step::kUnkeptText, "objects", 0, "5");
  // In a refused save this is the reason given in brackets for the refusal. In the warned report
  // below, which has no failure, the same field gives a warning about a save that was done.
  lost.history_failure = folder_gone;
  lost.picture_failure = folder_gone;
  SaveReport warned;
  warned.store = "objects";
  warned.history_failure = folder_gone;
  // No old entry is set with it, so the warning ends without a restore hint; the dropped report
  // sets one and gets the hint.
  warned.dropped_line = 5;
  SaveReport dropped;
  // The newline must come out as \n inside $'...', both where the store is named and in the hint,
  // or the message would break into two lines.
  dropped.store = "my\ngame";
  dropped.dropped_line = 7;
  dropped.old_entry = "20261213T162001.000001Z-before-save";
  // The copy keeps the picture's entry, so the message still has a restore hint, but for a store
  // that is not a regular file the hint adds that the store must be moved aside first.
  SaveReport into_fifo = kept;
  into_fifo.store = "ff";
  into_fifo.failure = MakeFailure(Step::kNotRegular, "ff");
  SaveReport elsewhere = kept;
  // The name has to be changed in the report and in the failure, since the copy carries "objects"
  // in both. A store other than "objects" is also named at the end of the hint.
  elsewhere.store = "shelf/o";
  elsewhere.failure = MakeFailure(Step::kRename, "shelf/o", EXDEV);
  // The number passed after the store is the kind the picture was started from: 0 the wall, 1 the
  // floor, 2 the player, and -1 none known. With -1 the hint asks for "--kind KIND"; with the
  // others the message names the kind and the hint leaves the option out.
  const struct {
    const char* what;
    // Made while the table is being built, so every message function has run before the first
    // comparison.
    std::string line;
    // Has no newline at its end; a message of two lines has one between them, with "objedit: "
    // starting each. A clean save gives an empty string, though after a signal the same empty
    // report gives "the picture was saved".
    std::string expected;
  } cases[] = {
      {"a failed save, the picture kept", SaveMessage(kept),
       "objedit: could not save the picture: objects: No space left on device; it is kept in "
       "the history: objtool restore " STAMP},
      {"a refused save, nothing kept", SaveMessage(lost),
       "objedit: could not save the picture: objects: holds text from line 5 on that this save "
       "would drop, and its history could not keep a copy (/s/objedit: could not make the "
       "folder: Not a directory); it could not be kept in the history either: /s/objedit: could "
       "not make the folder: Not a directory"},
      {"a save with two warnings", SaveMessage(warned),
       "objedit: objects: the old store was not kept in its history: /s/objedit: could not make "
       "the folder: Not a directory\n"
       "objedit: objects: reading stopped at line 5, so the text from there on is not in the "
       "saved store"},
      {"another store's hint names it", SaveMessage(elsewhere),
       "objedit: could not save the picture: shelf/o: could not put the new file in place: "
       "Invalid cross-device link; it is kept in the history: objtool restore " STAMP " shelf/o"},
      {"a save into a FIFO, which no save replaces", SaveMessage(into_fifo),
       "objedit: could not save the picture: ff: is not a regular file; it is kept in the "
       "history: objtool restore " STAMP " ff works once ff is moved aside, since a save replaces "
       "only a regular file"},
      {"a clean save", SaveMessage(SaveReport{}), ""},
      {"text dropped, a store with a newline in its name, on one line", SaveMessage(dropped),
       "objedit: $'my\\ngame': reading stopped at line 7, so the text from there on is not in the "
       "saved store; objtool restore 20261213T162001.000001Z $'my\\ngame' gives the old store back"},
      {"left without saving, the entry not known", UnsavedMessage("objects", -1, nullptr),
       "objedit: the picture was not saved; it is kept in the history: objtool history lists it"},
      {"left without saving", UnsavedMessage("objects", -1, nullptr, kEntry),
       "objedit: the picture was not saved; it is kept in the history: objtool restore " STAMP " --kind "
       "KIND puts it back"},
      {"left without saving, nothing kept", UnsavedMessage("objects", -1, &folder_gone),
       "objedit: the picture was not saved, nor kept in the history: /s/objedit: could not make "
       "the folder: Not a directory"},
      {"a named store in the hint", UnsavedMessage("/home/u/objects", -1, nullptr, kEntry),
       "objedit: the picture was not saved; it is kept in the history: objtool restore " STAMP " "
       "/home/u/objects --kind KIND puts it back"},
      {"a store the shell would split, quoted", UnsavedMessage("/m/my game's/objects", -1, nullptr, kEntry),
       "objedit: the picture was not saved; it is kept in the history: objtool restore " STAMP " "
       "'/m/my game'\\''s/objects' --kind KIND puts it back"},
      {"a store that looks like an option", UnsavedMessage("-o", -1, nullptr, kEntry),
       "objedit: the picture was not saved; it is kept in the history: objtool restore " STAMP " ./-o "
       "--kind KIND puts it back"},
      {"left without saving, started from the player", UnsavedMessage("objects", 2, nullptr, kEntry),
       "objedit: the picture was not saved; it is kept in the history as the player: objtool "
       "restore " STAMP " puts it back"},
      {"started from the wall, a named store", UnsavedMessage("/m/my game/objects", 0, nullptr, kEntry),
       "objedit: the picture was not saved; it is kept in the history as the wall: objtool "
       "restore " STAMP " '/m/my game/objects' puts it back"},
      {"ended by a signal, started from the floor", SignalMessage("SIGTERM", true, "objects", 1,
                                                                  nullptr, kEntry),
       "objedit: ended by SIGTERM; the picture was not saved; it is kept in the history as the "
       "floor: objtool restore " STAMP " puts it back"},
      {"ended by a signal", SignalMessage("SIGHUP", false, "objects", -1, nullptr),
       "objedit: ended by SIGHUP"},
      {"ended by a signal, picture kept", SignalMessage("SIGTERM", true, "objects", -1, nullptr, kEntry),
       "objedit: ended by SIGTERM; the picture was not saved; it is kept in the history: objtool "
       "restore " STAMP " --kind KIND puts it back"},
      {"ended by a signal, nothing kept", SignalMessage("SIGINT", true, "objects", -1, &folder_gone),
       "objedit: ended by SIGINT; the picture was not saved, nor kept in the history: /s/objedit: "
       "could not make the folder: Not a directory"},
      {"the screen lost", LostScreenMessage("lost the connection to the X display :1", false,
                                            "objects", -1, nullptr),
       "objedit: lost the connection to the X display :1"},
      {"the screen lost while a picture started from the wall was changed",
       LostScreenMessage("cannot show the window: out of memory", true, "shelf/o", 0, nullptr,
                         kEntry),
       "objedit: cannot show the window: out of memory; the picture was not saved; it is kept in "
       "the history as the wall: objtool restore " STAMP " shelf/o puts it back"},
      {"the screen lost, the picture not kept",
       LostScreenMessage("lost the connection to the X display :1", true, "objects", -1,
                         &folder_gone),
       "objedit: lost the connection to the X display :1; the picture was not saved, nor kept in "
       "the history: /s/objedit: could not make the folder: Not a directory"},
      {"a signal during a failed save", SignalSaveMessage("SIGTERM", kept),
       "objedit: ended by SIGTERM; could not save the picture: objects: No space left on "
       "device; it is kept in the history: objtool restore " STAMP},
      {"a signal during a save that was done", SignalSaveMessage("SIGHUP", SaveReport{}),
       "objedit: ended by SIGHUP; the picture was saved"},
      {"a signal during a save done with warnings", SignalSaveMessage("SIGINT", warned),
       "objedit: ended by SIGINT; the picture was saved\n"
       "objedit: objects: the old store was not kept in its history: /s/objedit: could not make "
       "the folder: Not a directory\n"
       "objedit: objects: reading stopped at line 5, so the text from there on is not in the "
       "saved store"},
      {"waiting", WaitingLine("objects"), "objedit: waiting for another save of objects\u2026"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, since all rows share the one comparison below.
    SCOPED_TRACE(c.what);
    // The whole text is compared, so a change to a separator, to the shell quoting or to the order
    // of the parts fails here as a changed word does.
    EXPECT_EQ(c.line, c.expected);
  }
}

}  // namespace
