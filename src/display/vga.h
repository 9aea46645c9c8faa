// The graphics and input layer: a 640 x 480 screen of palette
// indices with its drawing operations, a mouse and a keyboard.
//
// The screen, the drawing and the state of mouse and keys live in one core
// (screen_core.cc); where the screen is shown and where input comes from is the
// backend's business (backend.h), chosen by which backend is linked.
#pragma once

#include <cstdint>
#include <string>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Modes that vga_setmode knows.
constexpr int kTextMode = 0;       // the text console
constexpr int kGraphicsMode = 10;  // 640 x 480, 256 colours

// gl_setwritemode flags.
constexpr int kWriteMasked = 1;         // text paints glyph pixels only
constexpr int kFontOneBitPerPixel = 2;  // the font has one bit per pixel

// The 8 x 8 font: 8 bytes per character code, bit 7 is the leftmost pixel.
extern const unsigned char gl_font8x8[256 * 8];

int vga_init();
// 10 opens the graphics screen, all colour 0; 0 gives the text console back.
// Returns 0, or -1 when no screen can be shown (ScreenFailure says why).
int vga_setmode(int mode);
int gl_setcontextvga(int mode);
int vga_setmousesupport(int on);
int vga_white();

void gl_setfont(int width, int height, const unsigned char* font);
void gl_setwritemode(int mode);
void gl_setfontcolors(int background, int foreground);

// Every colour argument is used by its low 8 bits. Pixels outside the
// screen are dropped.
void gl_write(int x, int y, const char* text);
void gl_clearscreen(int colour);
void gl_setpixel(int x, int y, int colour);
void gl_line(int x1, int y1, int x2, int y2, int colour);   // both ends drawn
void gl_fillbox(int x, int y, int width, int height, int colour);
void gl_circle(int x, int y, int radius, int colour);
int gl_getpixel(int x, int y);  // -1 outside the screen

// The position mouse_getx and mouse_gety report until the next mouse event
// is taken, and where the system's pointer is put. It moves the pointer
// only: mouse events already waiting keep their own places, each reaching
// the screen it was meant for where it happened; only input made after it
// starts from there.
void mouse_setposition(int x, int y);
// Mouse events and keys are taken in the order they happened: a mouse
// event is taken only when no key came before it, and a key only once
// every mouse event before it was taken.
//
// Takes at most one pending mouse event; non-zero when it took one. Each
// call first shows what the pass before drew; while more input is already
// waiting it may hold that back for a few milliseconds, to show the result
// of several passes at once.
int mouse_update();
int mouse_getx();
int mouse_gety();
int mouse_getbutton();  // non-zero while the event taken last had a button down
void mouse_close();

// Takes the waiting key and returns non-zero, or returns 0 at once (also
// while a mouse event that came before the key is still waiting).
int vga_getkey();

// Shows every change drawn so far at once, without waiting for the next
// mouse_update: for a screen about to do something slow (a save) that the
// user should see it begin.
void ShowScreenNow();

// Whether the screen, once open, can no longer be shown or fed: then
// mouse_update and vga_getkey take nothing and a screen ends the flow.
bool ScreenLost();
// The stop signal caught (stop_signals.h), or 0: once one is, mouse_update
// and vga_getkey take nothing and a screen ends the flow.
int ScreenStopSignal();
// Why the last vga_setmode(10) failed, or why the screen was lost since;
// empty while all is well.
const std::string& ScreenFailure();

// The screen's pixels, row by row, one palette index per byte.
const uint8_t* ScreenPixels();
