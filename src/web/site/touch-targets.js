// The screen's targets magnified for a finger. Where the page knows of no
// fine pointer (objedit.css: the rule that shows "Press a key"), each thing
// the user must hit on the screen showing is shown again under the screen,
// large enough to touch, as a copy of the screen's own pixels; a touch on
// a copy is the same pointer event at the same place of the screen.
//
// objedit names each screen's targets itself (display/targets.h, handed
// over by web_backend.cc before the screen's first frame, and `presented`
// after each frame), so nothing here knows where anything lies on a
// screen. Loaded by objedit-page.js after the first frame, whose canvas,
// input queue (addMouse, placed), fitting of the screen to the page
// (fitScreen) and the targets named so far it shares.
"use strict";

(() => {
  // The smallest a finger hits well, in CSS pixels: a target of its own,
  // and a cell of a grid, which a stroke crosses.
  const kTargetSize = 40;
  const kCellSize = 20;

  const views = document.createElement("section");
  views.id = "targets";
  // under the screen and the level beside it, so that on a narrow page
  // the level, below the screen, is what scrolls away, not the targets
  document.getElementById("play").after(views);

  let groups = Module.objeditPage.screenTargets;  // the screen's targets as objedit named them
  let tiles = [];      // each target shown: { target, canvas, context }
  let width = 0;       // the views' width; 0 while they are not shown

  const widthOf = (target) => target.x2 - target.x + 1;
  const heightOf = (target) => target.y2 - target.y + 1;

  // One scale for the targets of a group: the smallest whole number at
  // which each of them (each cell of a grid) is large enough for a finger;
  // where the widest would not fit the width, the largest whole number
  // that fits, and below 1 the exact scale that fits, to a whole number of
  // device pixels.
  function scaleOf(group) {
    let need = 1;
    let widest = 0;
    for (const target of group.targets) {
      const size = target.columns * target.rows > 1 ? kCellSize : kTargetSize;
      need = Math.max(need, Math.ceil(size * target.columns / widthOf(target)),
                      Math.ceil(size * target.rows / heightOf(target)));
      widest = Math.max(widest, widthOf(target));
    }
    const fit = width / widest;
    if (need <= fit) return need;
    if (fit >= 1) return Math.floor(fit);
    const ratio = window.devicePixelRatio || 1;
    return Math.floor(widest * fit * ratio) / ratio / widest;
  }

  // the target's pixels as the screen shows them now, one for one: the
  // page scales them up without smoothing (objedit.css)
  function copy(tile) {
    const { target } = tile;
    tile.context.drawImage(canvas, target.x, target.y, widthOf(target), heightOf(target),
                           0, 0, widthOf(target), heightOf(target));
  }

  // The screen pixel under a pointer event on a tile, kept within the
  // target, so that a stroke begun there stays on it.
  function screenPixelOn(tile, event) {
    const { target } = tile;
    const rect = tile.canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * widthOf(target) / rect.width);
    const y = Math.floor((event.clientY - rect.top) * heightOf(target) / rect.height);
    return { x: target.x + Math.min(widthOf(target) - 1, Math.max(0, x)),
             y: target.y + Math.min(heightOf(target) - 1, Math.max(0, y)) };
  }

  // A tile takes the pointer as the screen does (objedit-page.js): a touch
  // is a held button, every position of a quick stroke counts, a lift
  // after the tile was replaced (the press opened another screen) is taken
  // where the press was, and a stroke the browser cancels ends where it was.
  function listen(tile) {
    const element = tile.canvas;
    element.addEventListener("pointerdown", (event) => {
      if (!event.isPrimary) return;
      element.setPointerCapture(event.pointerId);
      addMouse(event, true, placed(event, "down", (on) => screenPixelOn(tile, on)));
      event.preventDefault();
    });
    element.addEventListener("pointermove", (event) => {
      if (!event.isPrimary) return;
      const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
      for (const move of moves.length > 0 ? moves : [event]) {
        const at = placed(move, "move", (on) => screenPixelOn(tile, on));
        if (at) addMouse(move, event.buttons !== 0, at);
      }
    });
    element.addEventListener("pointerup", (event) => {
      if (event.isPrimary) {
        addMouse(event, event.buttons !== 0, placed(event, "up", (on) => screenPixelOn(tile, on)));
      }
    });
    element.addEventListener("pointercancel", (event) => {
      if (event.isPrimary && pointerAt) addMouse(event, false, pointerAt);
    });
    element.addEventListener("contextmenu", (event) => event.preventDefault());
  }

  // Each group one element named as objedit names it, its targets in
  // objedit's order, wrapped to the width.
  function layOut() {
    views.replaceChildren();
    tiles = [];
    if (width === 0) return;
    for (const group of groups) {
      const element = document.createElement("div");
      element.className = "target-group";
      element.setAttribute("role", "group");
      element.setAttribute("aria-label", group.name);
      const scale = scaleOf(group);
      for (const target of group.targets) {
        const tile = { target, canvas: document.createElement("canvas") };
        tile.canvas.width = widthOf(target);
        tile.canvas.height = heightOf(target);
        tile.canvas.style.width = `${widthOf(target) * scale}px`;
        tile.canvas.style.height = `${heightOf(target) * scale}px`;
        tile.canvas.setAttribute("role", "img");
        tile.canvas.setAttribute("aria-label", target.label);
        tile.context = tile.canvas.getContext("2d", { alpha: false });
        tile.context.imageSmoothingEnabled = false;
        listen(tile);
        copy(tile);
        element.appendChild(tile.canvas);
        tiles.push(tile);
      }
      views.appendChild(element);
    }
    // the screen fitted to the room left at once, not at the next frame,
    // so that a pointer event after this one lands where the screen shows
    fitScreen();
  }

  // shown or hidden by the stylesheet's rule, and laid out again when the
  // width changes
  new ResizeObserver(([entry]) => {
    if (entry.contentRect.width === width) return;
    width = entry.contentRect.width;
    layOut();
  }).observe(views);

  let named = false;  // targets named since the last frame, not laid out yet

  Module.objeditTargets = {
    // `screenTargets`: [{ name, targets: [{ label, x, y, x2, y2, columns, rows }] }],
    // laid out once the new screen's first frame is in the canvas: the
    // screen first, then the copies of it
    show(screenTargets) {
      groups = screenTargets;
      named = true;
    },
    // the rectangle of the screen that changed, x, y, w, h
    presented(x, y, w, h) {
      if (named) {
        named = false;
        layOut();
        return;
      }
      for (const tile of tiles) {
        const { target } = tile;
        if (target.x < x + w && x <= target.x2 && target.y < y + h && y <= target.y2) copy(tile);
      }
    },
    closed() {
      groups = [];
      named = false;
      layOut();
    },
  };

  // the screen already showing when this came, laid out from the canvas at
  // once rather than at the views' first resize
  width = views.clientWidth;
  layOut();
})();
