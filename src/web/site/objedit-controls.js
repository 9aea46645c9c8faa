// The page's controls around objedit's screen: the key button for a page
// used without a keyboard, the focus given back to the screen after every
// button, and the first visit's hint. Loaded after objedit-page.js, whose
// Module.objeditPage takes the key.
"use strict";

(() => {
  const screen = document.getElementById("screen");
  const keyButton = document.getElementById("press-key");

  // "Press a key": what any key does on the current screen. Shown where the
  // browser knows of no keyboard (objedit.css), and once the screen was
  // touched or drawn on with a pen.
  keyButton.addEventListener("click", () => Module.objeditPage.pressKey());
  screen.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch" || event.pointerType === "pen")
      document.body.classList.add("touched");
  });

  // After a click on a page button the keyboard is the screen's again, so
  // that Space goes to objedit, not to the button once more. The buttons of
  // the message box keep theirs.
  document.addEventListener("click", (event) => {
    const target = event.target instanceof Element ? event.target.closest("button") : null;
    if (target && !target.closest("dialog")) screen.focus();
  });

  // One line for the first visit: what to do first.
  const kVisited = "objedit-visited";
  try {
    if (!localStorage.getItem(kVisited)) {
      document.getElementById("hint").hidden = false;
      localStorage.setItem(kVisited, "yes");
    }
  } catch (error) {
    // no local storage (a private window may refuse it): no hint
  }
})();
