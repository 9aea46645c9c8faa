// The virtual terminal that objedit shows its screen on when there is no
// X: its keyboard and display modes, given back however objedit ends, and
// the switches to other terminals.
//
// While objedit has the screen, SDL turns the terminal's keyboard off and
// reads the input devices itself, so the kernel no longer switches
// terminals on Ctrl+Alt+Fn: objedit asks for the switch itself. It also
// takes the switches of its terminal into its own hands (the kernel's
// VT_PROCESS mode): the kernel asks before it leaves the terminal, whoever
// asked for the switch (a key or another program such as chvt), and says
// when it is shown again. In between objedit gives up the display, which
// the other terminal needs, and the input devices, so that nothing typed
// there reaches objedit.
#pragma once

namespace console_terminal {

// Opens the controlling terminal and notes its keyboard mode (KDGKBMODE),
// display mode (text or graphics) and switching mode, then takes the
// switching: the kernel's requests arrive as SIGUSR1 (to leave) and
// SIGUSR2 (shown again). False when the terminal is no virtual console
// (then the others do nothing). Switching stays with whoever had it when
// another program already controls it.
bool Take();
// Puts the three modes back as noted. Only ioctl calls on the terminal:
// safe in a signal handler, and harmless when called twice.
void Restore();
// Restores them, stops catching the two signals and closes the terminal.
void Release();

// What the kernel asked for since the last call.
enum class SwitchRequest {
  kNone,
  kLeave,  // another terminal is to be shown: give up the screen, then AllowLeaving
  kBack,   // this terminal is shown again: AcknowledgeBack, then take the screen
};
SwitchRequest TakeSwitchRequest();
// Readable while a request is waiting, for a wait on other descriptors to
// wake; -1 when the switching was not taken.
int SwitchRequestFd();
// Lets the kernel go on to the other terminal. False when no switch was
// waiting any more: this terminal is still the one shown.
bool AllowLeaving();
void AcknowledgeBack();

// Asks the kernel to show virtual terminal `number` (1 for tty1, ...), as
// Ctrl+Alt+Fn does on a terminal whose keyboard the kernel reads.
void ShowTerminal(int number);

// Draws the text console again after the screen was given back: the
// kernel shows the console's mode again but not its text until something
// is written. Does nothing when the terminal is no virtual console.
void RedrawText();

}  // namespace console_terminal
