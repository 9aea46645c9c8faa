// objedit's session on a bare Linux console, from the moment it takes the
// screen until it gives it back: the virtual terminal (its modes, given back
// however objedit ends, and the switches to other terminals) and the input
// devices it sleeps on. No SDL here: the backend shows the screen and gives
// it up when asked; this keeps the terminal and the devices.
#pragma once

#include <string>

namespace console_session {

// Checks the input devices under /dev (a user who could not type or click
// could not even leave) and keeps them open, then takes the terminal: the
// keyboard and text mode, given back however objedit ends but kill -9, and
// its switches. False with the reason when the devices will not do.
bool Begin(std::string* reason);
// Gives the terminal back and draws its text again, once the screen is
// given up.
void End();

// The input devices: given up with the screen while another terminal is
// shown, and taken again with it.
bool OpenDevices(std::string* reason);
void CloseDevices();

// What the kernel asks of the screen since the last call.
enum class Switch {
  kNone,
  kLeave,  // give up the screen, then LetGo
  kBack,   // this terminal is shown again (acknowledged): take the screen back
};
// `away`: the screen was given up for another terminal.
Switch TakeSwitch(bool away);
// Lets the kernel go on to the other terminal. False when the switch was
// called off meanwhile: this terminal is still the one shown.
bool LetGo();
// Asks for terminal `number` to be shown (Ctrl+Alt+Fn); the kernel asks
// before it leaves this one.
void ShowTerminal(int number);

// Sleeps until the input devices have something to say, a stop signal is
// caught or a switch is asked for; while `away`, only a signal or the way
// back wakes it.
void Wait(bool away);

}  // namespace console_session
