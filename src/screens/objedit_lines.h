// Every line objedit prints for what the store and its history report:
// "objedit: …", each path once, each hint naming the store it acts on.
#pragma once

#include <string>

#include "files/failure.h"
#include "store/store.h"

// "objedit: note: what".
std::string NoteLine(const std::string& what);

// The line of a save that waits for another save of `store`.
std::string WaitingLine(const std::string& store);

// What a save did, as the message objedit ends with: the one line of a
// save that failed, with what became of the picture, or the warnings of
// one that was done (none after a clean save). Lines are joined by "\n",
// without one at the end.
std::string SaveMessage(const SaveReport& report);

// The line objedit ends with when it leaves without saving: the picture,
// started from `kind` (-1: a new one), kept in the history of `store` as
// the entry `entry`, or `failure` when it could not be. The hint puts that
// entry back in that kind's place, or asks for one.
std::string UnsavedMessage(const std::string& store, int kind, const Failure* failure,
                           const std::string& entry = "");

// The line objedit ends with when a stop signal (named `signal_name`) ended
// it: with `picture`, what became of the picture, as UnsavedMessage says.
std::string SignalMessage(const std::string& signal_name, bool picture, const std::string& store,
                          int kind, const Failure* failure, const std::string& entry = "");

// The line objedit ends with when its screen was lost (`reason`, as the
// console tells it): with `picture`, what became of the picture, as
// UnsavedMessage says.
std::string LostScreenMessage(const std::string& reason, bool picture, const std::string& store,
                              int kind, const Failure* failure, const std::string& entry = "");

// The message objedit ends with when a stop signal (named `signal_name`)
// came during a save: the signal first, then what the save did, as
// SaveMessage says (a save that was done says so; its warnings follow on
// lines of their own).
std::string SignalSaveMessage(const std::string& signal_name, const SaveReport& report);
