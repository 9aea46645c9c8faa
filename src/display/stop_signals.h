// The signals that end objedit the way a key would: SIGTERM (a logout, a
// service stopped), SIGHUP (its terminal closed), SIGINT and SIGQUIT. The
// handler only notes the signal and wakes the wait for input; the screens
// see it at their next poll and end, keeping the picture. A second signal
// while that runs ends the program at once.
#pragma once

#include <signal.h>

// Catches the four signals from now on.
void CatchStopSignals();

// The first stop signal caught, or 0.
int StopSignal();

// A descriptor that becomes readable once a stop signal is caught, for a
// wait on other descriptors to wake; -1 before CatchStopSignals.
int StopSignalFd();

// The four signals, for a thread that leaves them to the others.
sigset_t StopSignalSet();

// A function that gives back what the program took from the system (the
// console's keyboard and display modes), called before the program ends at
// once: by a second stop signal, or by a crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), whose handlers are set only while one is given. It must
// call only async-signal-safe functions. nullptr takes it back.
void SetLastWords(void (*last_words)());

// Forgets the signal caught, so that the next one is the first again: for
// tests that raise several in one process.
void ForgetStopSignal();

// "SIGTERM", "SIGHUP", ...; "signal N" for others.
const char* StopSignalName(int signal);
