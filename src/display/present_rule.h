// When the changes of the passes before are shown. While more input is
// waiting, a pass's changes are not shown at once: the next passes will
// change the screen again, and showing each of a burst of events in its own
// present would leave the window further and further behind the hand. They
// are shown when no input is waiting, or once the oldest of them has waited
// long enough, so that a flood still shows motion.
#pragma once

namespace present_rule {

// Whether changes not shown yet are to be shown now. Asks the backend
// whether input is waiting and, only while it is, the time.
bool ShowNow();

// Everything changed was shown, or there is nothing to show: nothing is
// held back any more.
void Shown();

}  // namespace present_rule
