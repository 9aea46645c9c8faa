// The SDL window's input queue, fed SDL events by hand: no window needed.
#include "sdl/sdl_input_queue.h"

#include <gtest/gtest.h>
// after gtest: Xlib's macros (None, Bool) would clash with its templates
#include <SDL_syswm.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

SDL_Event Motion(int x, int y, Uint32 state = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  return e;
}

SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event Down(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  return Button(SDL_MOUSEBUTTONDOWN, x, y, button);
}
SDL_Event Up(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  return Button(SDL_MOUSEBUTTONUP, x, y, button);
}

SDL_Event KeyDown(SDL_Keycode key, Uint8 repeat = 0,
                  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = scancode;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event Resized(int width, int height) {
  SDL_Event e = Window(SDL_WINDOWEVENT_SIZE_CHANGED);
  e.window.data1 = width;
  e.window.data2 = height;
  return e;
}

// An event of the program's own, as a thread pushes to wake the wait.
SDL_Event UserEvent() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  return e;
}

SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

std::string Described(const backend::MouseEvent& event) {
  return std::to_string(event.x) + "," + std::to_string(event.y) +
         (event.button ? " held" : " up");
}

// What the loops would take, in order: "x,y held" / "x,y up" per mouse
// event, "key K" per key. Each time a key is asked for first, as a pass
// that took no mouse event would.
std::vector<std::string> TakeInOrder(SdlInputQueue& queue) {
  std::vector<std::string> taken;
  for (;;) {
    int key = 0;
    backend::MouseEvent event;
    if (queue.TakeKey(&key)) {
      taken.push_back("key " + std::to_string(key));
    } else if (queue.TakeMouseEvent(&event)) {
      taken.push_back(Described(event));
    } else {
      return taken;
    }
  }
}

// The mouse events, as TakeInOrder takes them, with the keys between left out.
std::vector<std::string> TakeAllMouse(SdlInputQueue& queue) {
  std::vector<std::string> taken;
  for (const std::string& input : TakeInOrder(queue))
    if (input.rfind("key ", 0) != 0) taken.push_back(input);
  return taken;
}

// The keys, as TakeInOrder takes them, with the mouse events between left out.
std::vector<int> TakeAllKeys(SdlInputQueue& queue) {
  std::vector<int> keys;
  for (const std::string& input : TakeInOrder(queue))
    if (input.rfind("key ", 0) == 0) keys.push_back(std::stoi(input.substr(4)));
  return keys;
}

std::string KeyTaken(SDL_Keycode key) { return "key " + std::to_string(key); }

using Taken = std::vector<std::string>;

// ------------------------------------------------------------------ mouse

TEST(SdlInputQueueTest, EmptyQueueGivesNothing) {
  SdlInputQueue queue;
  backend::MouseEvent event{7, 7, true};
  int key = 7;
  EXPECT_FALSE(queue.HasMouseEvent());
  EXPECT_FALSE(queue.HasKey());
  EXPECT_FALSE(queue.TakeMouseEvent(&event));
  EXPECT_FALSE(queue.TakeKey(&key));
  EXPECT_EQ(event.x, 7);
  EXPECT_EQ(key, 7);
}

TEST(SdlInputQueueTest, QuickClickInOneDrainIsHeldThenReleased) {
  SdlInputQueue queue;
  queue.Add(Down(270, 152));
  queue.Add(Up(270, 152));
  backend::MouseEvent event;
  ASSERT_TRUE(queue.TakeMouseEvent(&event));  // one event per take
  EXPECT_EQ(event.x, 270);
  EXPECT_EQ(event.y, 152);
  EXPECT_TRUE(event.button);
  ASSERT_TRUE(queue.TakeMouseEvent(&event));
  EXPECT_FALSE(event.button);
  EXPECT_FALSE(queue.TakeMouseEvent(&event));
}

TEST(SdlInputQueueTest, EachEventCarriesItsOwnButtonState) {
  SdlInputQueue queue;
  queue.Add(Motion(10, 20));
  queue.Add(Down(11, 20));
  queue.Add(Motion(12, 21, SDL_BUTTON_LMASK));
  queue.Add(Up(12, 21));
  queue.Add(Motion(13, 22));
  EXPECT_EQ(TakeAllMouse(queue),
            (Taken{"10,20 up", "11,20 held", "12,21 held", "12,21 up", "13,22 up"}));
}

TEST(SdlInputQueueTest, ReleaseOfOneButtonWhileAnotherIsHeldStaysHeld) {
  SdlInputQueue queue;
  queue.Add(Down(5, 5, SDL_BUTTON_LEFT));
  queue.Add(Down(5, 5, SDL_BUTTON_RIGHT));
  queue.Add(Up(5, 5, SDL_BUTTON_LEFT));
  queue.Add(Up(5, 5, SDL_BUTTON_RIGHT));
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"5,5 held", "5,5 held", "5,5 held", "5,5 up"}));
}

TEST(SdlInputQueueTest, MotionStateCorrectsTheButtonsHeld) {
  // a press made outside the window: the release arrives, the press did not
  SdlInputQueue queue;
  queue.Add(Motion(5, 5, SDL_BUTTON_MMASK));
  queue.Add(Down(5, 5, SDL_BUTTON_LEFT));
  queue.Add(Up(5, 5, SDL_BUTTON_LEFT));
  queue.Add(Up(5, 5, SDL_BUTTON_MIDDLE));
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"5,5 held", "5,5 held", "5,5 held", "5,5 up"}));
}

TEST(SdlInputQueueTest, PositionsOffTheScreenTakeTheNearestScreenPixel) {
  struct Case {
    int x, y;          // as SDL reports them
    const char* at;    // the screen pixel taken
  };
  const Case cases[] = {
      {0, 0, "0,0"},        {639, 479, "639,479"}, {-1, -1, "0,0"},
      {-40, 200, "0,200"},  {640, 480, "639,479"}, {900, 100, "639,100"},
      {320, -3, "320,0"},   {320, 10000, "320,479"},
  };
  for (const Case& c : cases) {
    SdlInputQueue queue;
    queue.Add(Motion(c.x, c.y));
    queue.Add(Down(c.x, c.y));
    queue.Add(Up(c.x, c.y));
    const std::string at = c.at;
    EXPECT_EQ(TakeAllMouse(queue), (Taken{at + " up", at + " held", at + " up"}))
        << "SDL position " << c.x << "," << c.y;
  }
}

TEST(SdlInputQueueTest, WheelAndOtherEventsAreNoMouseEvents) {
  SdlInputQueue queue;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_Event key_up{};
  key_up.type = SDL_KEYUP;
  key_up.key.keysym.sym = SDLK_a;
  for (const SDL_Event& e : {wheel, text, key_up, Window(SDL_WINDOWEVENT_MOVED), UserEvent()})
    EXPECT_FALSE(queue.Add(e));
  EXPECT_FALSE(queue.HasMouseEvent());
  EXPECT_FALSE(queue.HasKey());
}

// ------------------------------------------------------------------ window size

TEST(SdlInputQueueTest, PositionsMapThroughTheWindowsScaleAndLetterbox) {
  struct Case {
    int width, height;          // the window
    int window_x, window_y;     // as SDL reports them
    const char* at;             // the screen pixel taken
  };
  const Case cases[] = {
      {700, 521, 300, 172, "270,152"},   {700, 521, 30, 20, "0,0"},
      {700, 521, 3, 300, "0,280"},       {700, 521, 699, 520, "639,479"},
      {1300, 1000, 698, 324, "344,152"}, {1300, 1000, 699, 325, "344,152"},
      {1300, 1000, 700, 326, "345,153"}, {1300, 1000, 3, 500, "0,240"},
      {1300, 1000, 1299, 999, "639,479"}, {1920, 1440, 5, 8, "1,2"},
  };
  for (const Case& c : cases) {
    SdlInputQueue queue;
    queue.Add(Resized(c.width, c.height));
    queue.Add(Motion(c.window_x, c.window_y));
    queue.Add(Down(c.window_x, c.window_y));
    queue.Add(Up(c.window_x, c.window_y));
    const std::string at = c.at;
    EXPECT_EQ(TakeAllMouse(queue), (Taken{at + " up", at + " held", at + " up"}))
        << "window " << c.width << " x " << c.height << " at " << c.window_x << ","
        << c.window_y;
  }
}

TEST(SdlInputQueueTest, EventsMapWithTheSizeTheWindowHadWhenTheyHappened) {
  SdlInputQueue queue;
  queue.SetWindowSize(1280, 960);  // as it opened, at scale 2
  queue.Add(Motion(700, 400));
  queue.Add(Resized(700, 521));
  queue.Add(Motion(700, 400));
  queue.Add(Resized(1300, 1000));
  queue.Add(Motion(700, 400));
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"350,200 up", "639,380 up", "345,190 up"}));
}

TEST(SdlInputQueueTest, ResetForgetsTheWindowSize) {
  SdlInputQueue queue;
  queue.SetWindowSize(1300, 1000);
  queue.Reset();
  EXPECT_EQ(queue.placement().scale, 1);
  queue.Add(Motion(100, 50));
  EXPECT_EQ(TakeAllMouse(queue), Taken{"100,50 up"});
}

// ------------------------------------------------------------------ warp

TEST(SdlInputQueueTest, MotionCausedByMovingThePointerIsDropped) {
  SdlInputQueue queue;
  queue.MovedMouse(300, 240);
  // the platform may report the warp as an enter and a motion, both there
  queue.Add(Motion(300, 240));
  queue.Add(Motion(300, 240));
  EXPECT_FALSE(queue.HasMouseEvent());
  // the user moves: reported, and the warp is over
  queue.Add(Motion(301, 240));
  queue.Add(Motion(300, 240));
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"301,240 up", "300,240 up"}));
}

TEST(SdlInputQueueTest, PressWhereThePointerWasMovedIsStillSeen) {
  SdlInputQueue queue;
  queue.MovedMouse(320, 240);
  queue.Add(Down(320, 240));
  queue.Add(Up(320, 240));
  queue.Add(Motion(320, 240));  // after a real event: no longer the warp's
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"320,240 held", "320,240 up", "320,240 up"}));
}

TEST(SdlInputQueueTest, MotionCausedByMovingThePointerIsDroppedWhateverTheButtons) {
  // a press enters the editor, which moves the pointer while it is held:
  // the warp's motion carries the button, yet is no event
  struct Case {
    const char* name;
    Uint8 button;
    Uint32 state;
  };
  const Case cases[] = {{"left", SDL_BUTTON_LEFT, SDL_BUTTON_LMASK},
                        {"right", SDL_BUTTON_RIGHT, SDL_BUTTON_RMASK},
                        {"middle", SDL_BUTTON_MIDDLE, SDL_BUTTON_MMASK}};
  for (const Case& c : cases) {
    SdlInputQueue queue;
    queue.Add(Down(300, 152, c.button));
    queue.MovedMouse(320, 240);
    queue.Add(Motion(320, 240, c.state));
    queue.Add(Motion(320, 240, c.state));
    EXPECT_EQ(TakeAllMouse(queue), Taken{"300,152 held"}) << c.name;
    // the release there is an event, and so is a later move
    queue.Add(Up(320, 240, c.button));
    queue.Add(Motion(320, 240));
    EXPECT_EQ(TakeAllMouse(queue), (Taken{"320,240 up", "320,240 up"})) << c.name;
  }
}

TEST(SdlInputQueueTest, HeldMotionToAnotherPixelAfterTheWarpIsAnEvent) {
  SdlInputQueue queue;
  queue.MovedMouse(320, 240);
  queue.Add(Motion(320, 240, SDL_BUTTON_LMASK));
  queue.Add(Motion(321, 240, SDL_BUTTON_LMASK));
  queue.Add(Motion(320, 240, SDL_BUTTON_LMASK));
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"321,240 held", "320,240 held"}));
}

// A screen entered by a press puts the pointer where it starts: the moves,
// presses and releases made before, and not yet taken, are meant for the
// screens they were made on, each at its own place. Only the motion the
// move itself causes is dropped; what is made after it starts from there.
TEST(SdlInputQueueTest, MovingThePointerMovesNoEventWaiting) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> before;  // waiting as the pointer is moved
    Taken taken;
  };
  const Case cases[] = {
      {"the click's release", {Down(300, 152), Up(300, 152)}, {"300,152 held", "300,152 up"}},
      {"a colour, a stroke and a key, then a press on a button",
       {Down(300, 152), Up(300, 152), Motion(360, 25), Down(360, 25), Up(360, 25),
        Down(282, 290), Motion(287, 290, SDL_BUTTON_LMASK), Up(287, 290), KeyDown(SDLK_a),
        Motion(250, 245), Down(250, 245)},
       {"300,152 held", "300,152 up", "360,25 up", "360,25 held", "360,25 up", "282,290 held",
        "287,290 held", "287,290 up", KeyTaken(SDLK_a), "250,245 up", "250,245 held"}},
      {"a motion that happens to end at the pixel moved to",
       {Motion(320, 240, SDL_BUTTON_LMASK)},
       {"320,240 held"}},
  };
  for (const Case& c : cases) {
    SdlInputQueue queue;
    for (const SDL_Event& e : c.before) queue.Add(e);
    queue.MovedMouse(320, 240);
    EXPECT_EQ(queue.pointer_x(), 320) << c.name;
    EXPECT_EQ(queue.pointer_y(), 240) << c.name;
    queue.Add(Motion(320, 240));  // the move's own motion
    queue.Add(Motion(322, 241));  // the hand, from there
    Taken want = c.taken;
    want.push_back("322,241 up");
    EXPECT_EQ(TakeInOrder(queue), want) << c.name;
  }
}

TEST(SdlInputQueueTest, WarpToAScaledWindowLandsOnThePixelAndItsMotionIsDropped) {
  SdlInputQueue queue;
  queue.Add(Resized(1300, 1000));  // scale 2, letterbox 10 and 20
  int window_x = 0, window_y = 0;
  queue.placement().ToWindow(300, 240, &window_x, &window_y);
  EXPECT_EQ(window_x, 611);
  EXPECT_EQ(window_y, 501);
  queue.MovedMouse(300, 240);
  queue.Add(Motion(window_x, window_y));
  queue.Add(Motion(window_x - 1, window_y - 1));  // the same screen pixel
  EXPECT_FALSE(queue.HasMouseEvent());
  queue.Add(Motion(window_x + 1, window_y));  // the next screen pixel
  EXPECT_EQ(TakeAllMouse(queue), Taken{"301,240 up"});
}

TEST(SdlInputQueueTest, WarpTargetOffTheScreenIsClampedLikeTheEvents) {
  SdlInputQueue queue;
  queue.MovedMouse(700, -5);
  queue.Add(Motion(650, -1));  // reads as (639, 0): the warp's own motion
  EXPECT_FALSE(queue.HasMouseEvent());
}

// ------------------------------------------------------------------ close mouse

TEST(SdlInputQueueTest, ClosedMouseDropsWaitingAndLaterEventsButKeepsKeys) {
  SdlInputQueue queue;
  queue.Add(Motion(1, 1));
  queue.Add(KeyDown(SDLK_a));
  queue.CloseMouse();
  queue.Add(Down(2, 2));
  queue.Add(Motion(3, 3));
  queue.MovedMouse(4, 4);
  queue.Add(KeyDown(SDLK_b));
  EXPECT_FALSE(queue.HasMouseEvent());
  EXPECT_EQ(TakeAllKeys(queue), (std::vector<int>{SDLK_a, SDLK_b}));
}

TEST(SdlInputQueueTest, ResetOpensTheMouseAgainAndEmptiesTheQueue) {
  SdlInputQueue queue;
  queue.Add(KeyDown(SDLK_a));
  queue.CloseMouse();
  queue.Reset();
  EXPECT_FALSE(queue.HasKey());
  queue.Add(Motion(9, 9));
  EXPECT_EQ(TakeAllMouse(queue), Taken{"9,9 up"});
}

// ------------------------------------------------------------------ keys

TEST(SdlInputQueueTest, KeysComeOutOneAtATimeInOrder) {
  SdlInputQueue queue;
  queue.Add(KeyDown(SDLK_a));
  queue.Add(KeyDown(SDLK_RETURN));
  queue.Add(KeyDown(SDLK_F1));
  int key = 0;
  ASSERT_TRUE(queue.TakeKey(&key));
  EXPECT_EQ(key, SDLK_a);
  EXPECT_TRUE(queue.HasKey());
  EXPECT_EQ(TakeAllKeys(queue), (std::vector<int>{SDLK_RETURN, SDLK_F1}));
}

TEST(SdlInputQueueTest, ModifierKeysAloneAreNoKeys) {
  const SDL_Keycode modifiers[] = {SDLK_LSHIFT, SDLK_RSHIFT,   SDLK_LCTRL,       SDLK_RCTRL,
                                   SDLK_LALT,   SDLK_RALT,     SDLK_LGUI,        SDLK_RGUI,
                                   SDLK_MODE,   SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK};
  for (SDL_Keycode modifier : modifiers) {
    SdlInputQueue queue;
    queue.Add(KeyDown(modifier));
    EXPECT_FALSE(queue.HasKey()) << SDL_GetKeyName(modifier);
  }
}

TEST(SdlInputQueueTest, KeysThatProduceSomethingAreKeys) {
  const SDL_Keycode keys[] = {SDLK_a,      SDLK_z,    SDLK_0,    SDLK_SPACE, SDLK_ESCAPE,
                              SDLK_RETURN, SDLK_TAB,  SDLK_F12,  SDLK_LEFT,  SDLK_DELETE,
                              SDLK_KP_5,   SDLK_HOME, SDLK_MENU};
  for (SDL_Keycode key : keys) {
    SdlInputQueue queue;
    queue.Add(KeyDown(key));
    EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{key}) << SDL_GetKeyName(key);
  }
}

TEST(SdlInputQueueTest, KeyWithoutKeycodeIsNamedByItsScancode) {
  SdlInputQueue queue;
  queue.Add(KeyDown(SDLK_UNKNOWN, 0, SDL_SCANCODE_INTERNATIONAL1));
  EXPECT_EQ(TakeAllKeys(queue),
            std::vector<int>{SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_INTERNATIONAL1)});
}

TEST(SdlInputQueueTest, TerminalSwitchKeysAskForATerminalAndAreNoKeys) {
  SdlInputQueue queue;
  EXPECT_EQ(queue.TakeTerminalWanted(), 0);
  const struct {
    SDL_Keycode key;
    Uint16 mod;
    int terminal;
  } cases[] = {{SDLK_F1, KMOD_LCTRL | KMOD_LALT, 1},
               {SDLK_F2, KMOD_RCTRL | KMOD_RALT, 2},
               {SDLK_F7, KMOD_LCTRL | KMOD_RALT | KMOD_SHIFT, 7},
               {SDLK_F12, KMOD_RCTRL | KMOD_LALT, 12}};
  for (const auto& c : cases) {
    SDL_Event e = KeyDown(c.key);
    e.key.keysym.mod = c.mod;
    queue.Add(e);
    EXPECT_FALSE(queue.HasKey()) << c.terminal;
    EXPECT_EQ(queue.TakeTerminalWanted(), c.terminal);
    EXPECT_EQ(queue.TakeTerminalWanted(), 0) << "asked once";
  }
  // the latest of two asked before they are taken
  for (SDL_Keycode f : {SDLK_F3, SDLK_F4}) {
    SDL_Event e = KeyDown(f);
    e.key.keysym.mod = KMOD_LCTRL | KMOD_LALT;
    queue.Add(e);
  }
  EXPECT_EQ(queue.TakeTerminalWanted(), 4);
  // F2 alone, or with only Ctrl or only Alt, is a key as any other
  SDL_Event alone = KeyDown(SDLK_F2);
  queue.Add(alone);
  alone.key.keysym.mod = KMOD_LCTRL;
  queue.Add(alone);
  alone.key.keysym.mod = KMOD_LALT;
  queue.Add(alone);
  int taken = 0;
  for (int key; queue.TakeKey(&key);) {
    EXPECT_EQ(key, SDLK_F2);
    ++taken;
  }
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(queue.TakeTerminalWanted(), 0);
}

// Another terminal is shown: a stroke in progress ends where the pointer
// is, once, after what came before it; a pointer at rest stays at rest.
TEST(SdlInputQueueTest, LettingGoOfTheScreenReleasesAHeldButton) {
  SdlInputQueue queue;
  queue.Add(Down(100, 50));
  queue.Add(Motion(120, 60, SDL_BUTTON_LMASK));
  queue.LetGoOfButtons();
  queue.LetGoOfButtons();
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"100,50 held", "120,60 held", "120,60 up"}));
  EXPECT_EQ(queue.pointer_x(), 120);
  EXPECT_EQ(queue.pointer_y(), 60);

  // nothing held: nothing to let go
  queue.Add(Motion(130, 70));
  queue.LetGoOfButtons();
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"130,70 up"}));

  // a move of the pointer is where a later release happens; a closed
  // mouse gets nothing
  queue.Add(Down(130, 70));
  queue.MovedMouse(300, 200);
  queue.LetGoOfButtons();
  EXPECT_EQ(TakeAllMouse(queue), (Taken{"130,70 held", "300,200 up"}));
  queue.Add(Down(300, 200));
  queue.CloseMouse();
  queue.LetGoOfButtons();
  EXPECT_FALSE(queue.HasMouseEvent());
}

TEST(SdlInputQueueTest, HeldKeyIsOnePress) {
  SdlInputQueue queue;
  queue.Add(KeyDown(SDLK_a));
  queue.Add(KeyDown(SDLK_a, 1));
  queue.Add(KeyDown(SDLK_a, 1));
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_a});
}

TEST(SdlInputQueueTest, ClosingTheWindowIsOneKey) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    size_t keys;
  };
  const Case cases[] = {
      {"close then quit, as SDL sends it", {Window(SDL_WINDOWEVENT_CLOSE), Quit()}, 1},
      {"quit alone", {Quit()}, 1},
      {"close alone", {Window(SDL_WINDOWEVENT_CLOSE)}, 1},
      {"closed twice",
       {Window(SDL_WINDOWEVENT_CLOSE), Quit(), Window(SDL_WINDOWEVENT_CLOSE), Quit()},
       2},
      {"quit after other input", {Window(SDL_WINDOWEVENT_CLOSE), Motion(1, 1), Quit()}, 2},
      {"a woken wait between close and quit",
       {Window(SDL_WINDOWEVENT_CLOSE), UserEvent(), Quit()},
       1},
  };
  for (const Case& c : cases) {
    SdlInputQueue queue;
    for (const SDL_Event& e : c.events) queue.Add(e);
    EXPECT_EQ(TakeAllKeys(queue), std::vector<int>(c.keys, kWindowClosedKey)) << c.name;
  }
}

// ------------------------------------------------------------------ one order

// A stroke and the key pressed after it arrive in one drain, as when
// objedit fell behind: the key waits until the stroke's last event is
// taken, and what came after the key waits until the key is taken.
TEST(SdlInputQueueTest, KeysAndMouseEventsComeOutInTheOrderTheyHappened) {
  SdlInputQueue queue;
  queue.Add(Down(1, 1));
  queue.Add(Motion(2, 1, SDL_BUTTON_LMASK));
  queue.Add(Up(2, 1));
  queue.Add(KeyDown(SDLK_x));
  queue.Add(Motion(5, 5, SDL_BUTTON_LMASK));
  queue.Add(KeyDown(SDLK_y));
  EXPECT_TRUE(queue.HasKey());
  EXPECT_TRUE(queue.HasMouseEvent());

  int key = 0;
  backend::MouseEvent event{};
  for (const char* expected : {"1,1 held", "2,1 held", "2,1 up"}) {
    EXPECT_FALSE(queue.TakeKey(&key)) << "a key taken before " << expected;
    ASSERT_TRUE(queue.TakeMouseEvent(&event));
    EXPECT_EQ(Described(event), expected);
  }
  EXPECT_FALSE(queue.TakeMouseEvent(&event)) << "a mouse event taken before the key";
  ASSERT_TRUE(queue.TakeKey(&key));
  EXPECT_EQ(key, SDLK_x);
  EXPECT_EQ(TakeInOrder(queue), (Taken{"5,5 held", KeyTaken(SDLK_y)}));
  EXPECT_FALSE(queue.HasInput());
}

// The queue's other changes keep the order: a move of the pointer leaves
// the waiting input as it is; a release of a button
// still held comes after every waiting key; a closed mouse leaves the keys.
TEST(SdlInputQueueTest, ChangesToTheWaitingInputKeepItsOrder) {
  auto filled = [](SdlInputQueue& queue) {
    queue.Add(Down(1, 1));
    queue.Add(KeyDown(SDLK_a));
    queue.Add(Motion(3, 3, SDL_BUTTON_LMASK));
    queue.Add(KeyDown(SDLK_b));
  };
  SdlInputQueue moved;
  filled(moved);
  moved.MovedMouse(40, 30);
  EXPECT_EQ(TakeInOrder(moved),
            (Taken{"1,1 held", KeyTaken(SDLK_a), "3,3 held", KeyTaken(SDLK_b)}));

  SdlInputQueue let_go;
  filled(let_go);
  let_go.LetGoOfButtons();
  EXPECT_EQ(TakeInOrder(let_go),
            (Taken{"1,1 held", KeyTaken(SDLK_a), "3,3 held", KeyTaken(SDLK_b), "3,3 up"}));

  SdlInputQueue closed;
  filled(closed);
  closed.CloseMouse();
  EXPECT_EQ(TakeInOrder(closed), (Taken{KeyTaken(SDLK_a), KeyTaken(SDLK_b)}));
}

// ------------------------------------------------------------------ keys held from before

// X's own events as SDL passes them on, each kept alive for the test: SDL
// hands out a pointer to the message.
class HeldFromBefore : public ::testing::Test {
 protected:
  static constexpr unsigned kReturnCode = 36;  // X key codes, as on a PC keyboard
  static constexpr unsigned kACode = 38;
  static constexpr unsigned kTabCode = 23;

  SDL_Event Wm(const XEvent& x) {
    messages_.emplace_back();
    SDL_SysWMmsg& message = messages_.back();
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event = x;
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &message;
    return e;
  }
  // The keys down as the window gains the keyboard.
  SDL_Event Keymap(std::initializer_list<unsigned> codes) {
    XEvent x{};
    x.type = KeymapNotify;
    for (unsigned code : codes) x.xkeymap.key_vector[code / 8] |= static_cast<char>(1 << (code % 8));
    return Wm(x);
  }
  SDL_Event XKey(int type, unsigned code, unsigned long time) {
    XEvent x{};
    x.type = type;
    x.xkey.keycode = code;
    x.xkey.time = time;
    return Wm(x);
  }
  // What X and then SDL report for one press or release of a key.
  void Press(SdlInputQueue& queue, unsigned code, SDL_Keycode key, unsigned long time,
             Uint8 repeat = 0) {
    queue.Add(XKey(KeyPress, code, time));
    queue.Add(KeyDown(key, repeat));
  }
  void Release(SdlInputQueue& queue, unsigned code, SDL_Keycode key, unsigned long time) {
    queue.Add(XKey(KeyRelease, code, time));
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = key;
    queue.Add(up);
  }

  std::deque<SDL_SysWMmsg> messages_;
};

TEST_F(HeldFromBefore, KeyDownBeforeTheFocusIsNoKeyNorAreItsRepeats) {
  // Return typed in a terminal starts objedit and is still down as its
  // window gains the keyboard; the server's repeats then reach the window,
  // the first one looking like a fresh press to SDL
  SdlInputQueue queue;
  queue.Add(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  queue.Add(Keymap({kReturnCode}));
  Press(queue, kReturnCode, SDLK_RETURN, 1000);
  Press(queue, kReturnCode, SDLK_RETURN, 1040, 1);
  Press(queue, kReturnCode, SDLK_RETURN, 1080, 1);
  EXPECT_FALSE(queue.HasKey());
}

TEST_F(HeldFromBefore, ReleasedAndPressedAgainItIsOneKey) {
  SdlInputQueue queue;
  queue.Add(Keymap({kReturnCode}));
  Press(queue, kReturnCode, SDLK_RETURN, 1000);
  Release(queue, kReturnCode, SDLK_RETURN, 1100);
  EXPECT_FALSE(queue.HasKey());
  Press(queue, kReturnCode, SDLK_RETURN, 1500);
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_RETURN});
}

TEST_F(HeldFromBefore, ReleaseThatSdlDoesNotReportStillEndsIt) {
  // held too briefly to repeat: SDL never saw it down, so drops its release
  SdlInputQueue queue;
  queue.Add(Keymap({kReturnCode}));
  queue.Add(XKey(KeyRelease, kReturnCode, 1100));
  Press(queue, kReturnCode, SDLK_RETURN, 1500);
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_RETURN});
}

TEST_F(HeldFromBefore, RepeatsAsReleaseAndPressPairsKeepItHeld) {
  // without detectable auto-repeat X sends each repeat as a release and a
  // press with the same time
  SdlInputQueue queue;
  queue.Add(Keymap({kReturnCode}));
  for (unsigned long time : {1000ul, 1040ul, 1080ul}) {
    queue.Add(XKey(KeyRelease, kReturnCode, time));
    Press(queue, kReturnCode, SDLK_RETURN, time);
  }
  EXPECT_FALSE(queue.HasKey());
  Release(queue, kReturnCode, SDLK_RETURN, 1100);
  Press(queue, kReturnCode, SDLK_RETURN, 1200);
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_RETURN});
}

TEST_F(HeldFromBefore, KeyPressedAfterTheFocusIsOneKey) {
  struct Case {
    const char* name;
    std::initializer_list<unsigned> held;
  };
  const Case cases[] = {{"nothing held", {}}, {"another key held", {kReturnCode}}};
  for (const Case& c : cases) {
    SdlInputQueue queue;
    queue.Add(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    queue.Add(Keymap(c.held));
    Press(queue, kACode, SDLK_a, 1000);
    Press(queue, kACode, SDLK_a, 1500, 1);
    EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_a}) << c.name;
  }
}

TEST_F(HeldFromBefore, FocusLostAndRegainedWhileHeldIsNoKeyUntilPressedAgain) {
  // Alt+Tab away and back with Tab still down
  SdlInputQueue queue;
  queue.Add(Keymap({}));
  Press(queue, kACode, SDLK_a, 1000);
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_a});
  queue.Add(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  queue.Add(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  queue.Add(Keymap({kTabCode}));
  Press(queue, kTabCode, SDLK_TAB, 2000);
  Press(queue, kTabCode, SDLK_TAB, 2040, 1);
  EXPECT_FALSE(queue.HasKey());
  Release(queue, kTabCode, SDLK_TAB, 2100);
  Press(queue, kTabCode, SDLK_TAB, 2200);
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_TAB});
}

TEST_F(HeldFromBefore, WindowEventsBetweenThePressAndSdlsKeyDownDoNotCarryIt) {
  // an X press that SDL makes no key of (an input method took it): the
  // next key down belongs to a later X press
  SdlInputQueue queue;
  queue.Add(Keymap({kReturnCode}));
  queue.Add(XKey(KeyPress, kReturnCode, 1000));
  queue.Add(XKey(KeyPress, kACode, 1010));
  queue.Add(KeyDown(SDLK_a));
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{SDLK_a});
}

TEST_F(HeldFromBefore, KeyHeldFromBeforeDuringAStrokeTakesNoPlaceInTheOrder) {
  // Return from the terminal still repeats while the user paints and then
  // types a key: the stroke, then that key, then the release
  SdlInputQueue queue;
  queue.Add(Keymap({kReturnCode}));
  queue.Add(Down(2, 2));
  Press(queue, kReturnCode, SDLK_RETURN, 1000, 1);
  queue.Add(Motion(3, 2, SDL_BUTTON_LMASK));
  Press(queue, kReturnCode, SDLK_RETURN, 1040, 1);
  Press(queue, kACode, SDLK_a, 1100);
  queue.Add(Up(3, 2));
  EXPECT_EQ(TakeInOrder(queue), (Taken{"2,2 held", "3,2 held", KeyTaken(SDLK_a), "3,2 up"}));
}

TEST_F(HeldFromBefore, WindowCloseStillCountsWhileAKeyIsHeld) {
  SdlInputQueue queue;
  queue.Add(Keymap({kReturnCode}));
  queue.Add(Window(SDL_WINDOWEVENT_CLOSE));
  queue.Add(Quit());
  EXPECT_EQ(TakeAllKeys(queue), std::vector<int>{kWindowClosedKey});
}

// ------------------------------------------------------------------ dropped window-manager events

TEST_F(HeldFromBefore, OnlyThePointersMotionMessagesAreDropped) {
  struct Case {
    const char* name;
    int x_type;
    int kept;
  };
  const Case cases[] = {
      {"core motion", MotionNotify, 0},    {"XInput 2 event", GenericEvent, 0},
      {"key press", KeyPress, 1},          {"key release", KeyRelease, 1},
      {"key map", KeymapNotify, 1},        {"focus in", FocusIn, 1},
      {"focus out", FocusOut, 1},          {"pointer enters", EnterNotify, 1},
      {"button press", ButtonPress, 1},    {"exposed", Expose, 1},
      {"configured", ConfigureNotify, 1},  {"client message", ClientMessage, 1},
  };
  for (const Case& c : cases) {
    XEvent x{};
    x.type = c.x_type;
    SDL_Event e = Wm(x);
    EXPECT_EQ(DropUnreadWindowSystemEvents(nullptr, &e), c.kept) << c.name;
  }
  // SDL's own events all pass, and a message of another window system
  SDL_Event others[] = {Motion(1, 1), Down(1, 1), KeyDown(SDLK_a), Window(SDL_WINDOWEVENT_CLOSE),
                        Quit(), UserEvent()};
  for (SDL_Event& e : others) EXPECT_EQ(DropUnreadWindowSystemEvents(nullptr, &e), 1) << e.type;
  XEvent motion{};
  motion.type = MotionNotify;
  SDL_Event wayland = Wm(motion);
  messages_.back().subsystem = SDL_SYSWM_WAYLAND;
  EXPECT_EQ(DropUnreadWindowSystemEvents(nullptr, &wayland), 1);
}

TEST_F(HeldFromBefore, DroppingTheMotionMessagesChangesNothingTaken) {
  // what X and SDL send for a pointer motion: the X event's message, then
  // SDL's motion
  auto moved = [this](std::vector<SDL_Event>& events, int x, int y) {
    XEvent raw{};
    raw.type = GenericEvent;
    events.push_back(Wm(raw));
    XEvent core{};
    core.type = MotionNotify;
    events.push_back(Wm(core));
    events.push_back(Motion(x, y));
  };
  auto press = [this](std::vector<SDL_Event>& events, unsigned code, SDL_Keycode key,
                      unsigned long time, bool sdl_makes_a_key = true) {
    events.push_back(XKey(KeyPress, code, time));
    if (sdl_makes_a_key) events.push_back(KeyDown(key));
  };
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<int> keys;
  };
  std::vector<Case> cases(4);
  cases[0].name = "a held key, moves, then a fresh one";
  cases[0].events.push_back(Keymap({kReturnCode}));
  press(cases[0].events, kReturnCode, SDLK_RETURN, 1000);
  moved(cases[0].events, 5, 5);
  press(cases[0].events, kACode, SDLK_a, 1100);
  moved(cases[0].events, 6, 5);
  cases[0].keys = {SDLK_a};
  cases[1].name = "a held key's press that SDL made no key of, a move, then a key down";
  cases[1].events.push_back(Keymap({kReturnCode}));
  press(cases[1].events, kReturnCode, SDLK_RETURN, 1000, false);
  moved(cases[1].events, 5, 5);
  cases[1].events.push_back(KeyDown(SDLK_a));
  cases[1].keys = {SDLK_a};
  cases[2].name = "moves while a held key repeats";
  cases[2].events.push_back(Keymap({kTabCode}));
  for (unsigned long time : {1000ul, 1040ul}) {
    press(cases[2].events, kTabCode, SDLK_TAB, time);
    moved(cases[2].events, static_cast<int>(time / 100), 3);
  }
  cases[2].events.push_back(XKey(KeyRelease, kTabCode, 1100));
  moved(cases[2].events, 12, 3);
  press(cases[2].events, kTabCode, SDLK_TAB, 1200);
  cases[2].keys = {SDLK_TAB};
  cases[3].name = "a stroke with keys between";
  cases[3].events.push_back(Down(2, 2));
  moved(cases[3].events, 3, 2);
  press(cases[3].events, kACode, SDLK_a, 1000);
  moved(cases[3].events, 4, 2);
  cases[3].events.push_back(Up(4, 2));
  cases[3].keys = {SDLK_a};

  for (Case& c : cases) {
    SdlInputQueue every, filtered;
    size_t dropped = 0;
    for (SDL_Event& e : c.events) {
      every.Add(e);
      if (DropUnreadWindowSystemEvents(nullptr, &e)) filtered.Add(e);
      else ++dropped;
    }
    EXPECT_GT(dropped, 0u) << c.name;
    const Taken taken = TakeInOrder(filtered);
    EXPECT_EQ(taken, TakeInOrder(every)) << c.name;
    Taken keys;
    for (const std::string& input : taken)
      if (input.rfind("key ", 0) == 0) keys.push_back(input);
    Taken expected_keys;
    for (int key : c.keys) expected_keys.push_back(KeyTaken(key));
    EXPECT_EQ(keys, expected_keys) << c.name;
  }
}

// ------------------------------------------------------------------ redraw

TEST(SdlInputQueueTest, ExposedOrResizedWindowAsksForARedraw) {
  SdlInputQueue queue;
  EXPECT_TRUE(queue.Add(Window(SDL_WINDOWEVENT_EXPOSED)));
  EXPECT_TRUE(queue.Add(Resized(700, 521)));
  EXPECT_FALSE(queue.Add(Window(SDL_WINDOWEVENT_FOCUS_GAINED)));
  EXPECT_FALSE(queue.Add(Motion(3, 3)));
  EXPECT_FALSE(queue.Add(KeyDown(SDLK_a)));
}

}  // namespace
