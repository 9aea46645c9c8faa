// The level beside objedit's screen: the three pictures together from a
// map the user edits, the picture being edited in its place, drawn by the
// program's own level code (level_view.cc). The program draws it again
// when it has taken every input and is about to wait (so after every
// stroke), and the page when the map or the see-through colour changes; no
// timer. The map and the colour are kept in the browser's local storage.
"use strict";

(() => {
  const kMapKey = "objedit-level-map";
  const kColourKey = "objedit-level-transparent";
  const view = document.getElementById("level-view");
  const drawing = view.getContext("2d", { alpha: false });
  const mapField = document.getElementById("level-map");
  const colourField = document.getElementById("level-transparent");
  const mapLine = document.getElementById("level-line");
  const section = document.getElementById("level");
  const encoder = new TextEncoder();

  // As many whole screen pixels a level pixel as the section's width gives.
  function fitView() {
    const room = section.clientWidth - 16;
    const scale = Math.max(1, Math.floor(room / view.width));
    view.style.width = view.width * scale + "px";
    view.style.height = view.height * scale + "px";
  }
  new ResizeObserver(fitView).observe(section);

  function stored(key) {
    try {
      return localStorage.getItem(key);
    } catch (error) {
      return null;  // no local storage (a private window may refuse it)
    }
  }
  function keep(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch (error) {
      // not kept past this visit; the level still follows the field
    }
  }

  let map = stored(kMapKey);          // null: the program's default map
  if (map !== null) mapField.value = map;
  let mapBytes = map === null ? null : encoder.encode(map);
  let transparent = Number(stored(kColourKey) ?? -1);

  // The program's calls (level_view.cc).
  Module.objeditLevel = {
    shown() { return !section.hidden; },
    mapBytes() { return mapBytes; },
    defaultMap(text) {
      if (map !== null) return;
      map = text;
      mapBytes = encoder.encode(text);
      mapField.value = text;
    },
    transparent() { return transparent; },
    colour(index, name, rgb) {
      const option = document.createElement("option");
      option.value = String(index);
      option.textContent = name;
      option.style.background = "#" + rgb.toString(16).padStart(6, "0");
      colourField.appendChild(option);
      if (index === transparent) colourField.value = String(index);
    },
    show(pixels, width, height) {
      if (view.width !== width || view.height !== height) {
        view.width = width;
        view.height = height;
        fitView();
      }
      drawing.putImageData(new ImageData(pixels, width, height), 0, 0);
    },
    refused(line) {
      mapLine.textContent = line;
      mapLine.hidden = line === "";
      mapField.setAttribute("aria-invalid", String(line !== ""));
    },
  };

  // from the pictures the program last read; it reads them again itself
  // each time it has taken every input
  function draw() {
    if (Module._LevelViewRedraw && Module.calledRun) Module._LevelViewRedraw();
  }

  mapField.addEventListener("input", () => {
    map = mapField.value;
    mapBytes = encoder.encode(map);
    keep(kMapKey, map);
    draw();
  });
  colourField.addEventListener("change", () => {
    transparent = Number(colourField.value);
    keep(kColourKey, String(transparent));
    draw();
  });
})();
