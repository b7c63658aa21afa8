// The page: the start page, one program on canvas#screen (index.html?run=NAME) and what
// surrounds it: full screen, the notice when it ends, the settings file's download, upload
// (checked by the programs' own codec) and restoring; or a phone's pad (pad.js,
// index.html?pad=CODE&relay=URL). Opened as a file, it says it must be
// served; where the browser keeps no data for the site, the programs run with the settings in
// memory, and the page says they cannot be kept.
"use strict";

const programs = ["kormivex", "kxcfg"];
const settingsUploadMax = 64 * 1024;

const $ = (id) => document.getElementById(id);

function dataUrl(bytes) {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return "data:application/octet-stream;base64," + btoa(binary);
}

async function showSettings(where) {
  const block = $("settings");
  where.appendChild(block);
  block.hidden = false;
  const download = $("settings-download");
  try {
    download.href = dataUrl(await kxSettingsStore.read());
    download.hidden = false;
  } catch (error) {
    settingsMessage(`The settings file cannot be read: ${error.message}.`);
  }
  // An upload into memory would be lost with the page it was made on.
  const kept = kxSettingsStore.kept;
  for (const id of ["settings-kept", "settings-replace"]) $(id).hidden = !kept;
  for (const id of ["settings-not-kept", "settings-in-memory"]) $(id).hidden = kept;
}

function settingsMessage(text) {
  $("settings-message").textContent = text;
}

// The programs' own check of a settings file (settings-check.js), loaded when first asked.
let settingsCheck;
function loadSettingsCheck() {
  settingsCheck ??= new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "settings-check.js";
    script.onload = () => resolve(window.kxSettingsCheck());
    script.onerror = () => reject(new Error("settings-check.js did not load"));
    document.head.appendChild(script);
  });
  return settingsCheck;
}

// What is wrong with `bytes` as a settings file kxcfg writes, in words that follow "it"; ""
// when nothing is.
async function settingsFault(bytes) {
  let check;
  try {
    check = await loadSettingsCheck();
  } catch (error) {
    return `cannot be checked here (${error.message})`;
  }
  const at = check._malloc(Math.max(bytes.length, 1));
  check.HEAPU8.set(bytes, at);
  const fault = check.UTF8ToString(check._kx_settings_fault(at, bytes.length));
  check._free(at);
  return fault;
}

$("settings-upload").addEventListener("change", async (event) => {
  const input = event.target;
  const file = input.files[0];
  input.value = "";
  if (!file) return;
  if (file.size > settingsUploadMax) {
    settingsMessage(
      `${file.name} is ${file.size} bytes: a settings file can have at most 64 KiB ` +
        `(${settingsUploadMax} bytes). The settings are unchanged.`,
    );
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const fault = await settingsFault(bytes);
  if (
    fault &&
    !window.confirm(
      `${file.name} is not a settings file as kxcfg writes one: it ${fault}. With it, keys ` +
        `may steer nobody. Replace the settings with it all the same?`,
    )
  ) {
    settingsMessage(`${file.name} ${fault}. The settings are unchanged.`);
    return;
  }
  try {
    await kxSettingsStore.write(bytes);
    $("settings-download").href = dataUrl(bytes);
    settingsMessage(`The settings are now ${file.name} (${bytes.length} bytes).`);
  } catch (error) {
    settingsMessage(`The browser refused to store ${file.name} (${error}). The settings are unchanged.`);
  }
});

$("settings-restore").addEventListener("click", async () => {
  const question =
    "Replace the settings kept in this browser with the shipped ones (mode vga; keys w d s a, " +
    "the arrows, i l k j, 8 6 5 4)?";
  if (!window.confirm(question)) return;
  try {
    $("settings-download").href = dataUrl(await kxSettingsStore.restore());
    settingsMessage("The settings are the shipped ones again.");
  } catch (error) {
    settingsMessage(`The shipped settings could not be restored (${error.message}).`);
  }
});

// A phone or tablet: a touch screen and no pointer that hovers, so most likely no keyboard.
const touchOnly = () => window.matchMedia("(hover: none) and (pointer: coarse)").matches;

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else $("stage").requestFullscreen().catch(() => {});
  $("screen").focus();
}

const picture = document.createElement("canvas");  // the program's pixels, one for one

// Starts program `name` on the settings file's `settings` (null when it could not be read).
function startProgram(name, settings) {
  const screen = $("screen");
  $("stage").hidden = false;
  $("fullscreen").addEventListener("click", toggleFullscreen);
  screen.addEventListener("click", () => screen.focus());
  document.title = name;
  if (touchOnly()) $("no-keyboard").hidden = false;
  const report = $("report");

  // The C++ side of what crosses here (Module.print, FS and the current folder, the kx* calls,
  // Module._kx_files_kept) is declared, each with a comment, in machines/page/page_contract.h.
  window.Module = {
    // The program's standard output: its run-time error report.
    print(line) {
      report.textContent += line + "\n";
      report.hidden = false;
    },
    printErr(line) {
      console.warn(line);
    },
    preRun: [
      () => {
        const FS = Module.FS;
        FS.mkdir(kxSettingsStore.folder);
        if (!kxSettingsStore.kept) {
          if (settings) FS.writeFile(kxSettingsStore.path, settings);
          FS.chdir(kxSettingsStore.folder);
          return;
        }
        FS.mount(FS.filesystems.IDBFS, {}, kxSettingsStore.folder);
        Module.addRunDependency("settings");
        FS.syncfs(true, (error) => {
          if (error) console.warn("settings storage:", error);
          FS.chdir(kxSettingsStore.folder);
          Module.removeRunDependency("settings");
        });
      },
    ],
    onRuntimeInitialized() {
      screen.focus();
    },
    // --- The calls of the C++ into the page (machines/page/page_contract.h): kxShow,
    // kxToggleFullscreen, kxKeepFiles (answered through Module._kx_files_kept), kxEnded. ---
    // A picture to show, or to show anew for a stage of another size: `width` x `height`
    // pixels, repeated `scaleX` x `scaleY` times on the canvas, which the browser filters
    // linearly to `targetWidth` x `targetHeight` device pixels; `drawMs` is what the
    // program's side spent on it (kept, with the page's own time, where a benchmark asks for
    // it by setting window.kxFrameCosts to an array).
    kxShow(bytes, width, height, scaleX, scaleY, targetWidth, targetHeight, drawMs) {
      const start = performance.now();
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
      }
      const image = new ImageData(new Uint8ClampedArray(bytes.buffer), width, height);
      picture.getContext("2d").putImageData(image, 0, 0);
      if (screen.width !== width * scaleX || screen.height !== height * scaleY) {
        screen.width = width * scaleX;
        screen.height = height * scaleY;
      }
      const ratio = window.devicePixelRatio || 1;
      screen.style.width = targetWidth / ratio + "px";
      screen.style.height = targetHeight / ratio + "px";
      const context = screen.getContext("2d");
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, screen.width, screen.height);
      Object.assign(screen.dataset, {
        pictureWidth: width, pictureHeight: height, scaleX, scaleY,
        frames: Number(screen.dataset.frames || 0) + 1,
      });
      if (window.kxFrameCosts)
        window.kxFrameCosts.push({ width, height, drawMs, showMs: performance.now() - start });
    },
    kxToggleFullscreen: toggleFullscreen,
    // Stores the files; if the browser refuses, takes back what it had stored, and answers
    // the program with `refusedError` (its errno for a full disk). Where the browser keeps
    // nothing for the site, the file goes to the page's memory, for the end notice's download.
    kxKeepFiles(answer, refusedError) {
      const FS = Module.FS;
      if (!kxSettingsStore.kept) {
        if (FS.analyzePath(kxSettingsStore.path).exists)
          kxSettingsStore.write(FS.readFile(kxSettingsStore.path));
        return Module._kx_files_kept(answer, 0);
      }
      FS.syncfs(false, (error) => {
        if (!error) return Module._kx_files_kept(answer, 0);
        console.warn("settings storage refused the file:", error);
        FS.syncfs(true, () => Module._kx_files_kept(answer, refusedError));
      });
    },
    async kxEnded(status) {
      $("ended-status").textContent = `The program ended with status ${status}.`;
      const ended = $("ended");
      await showSettings(ended);
      ended.hidden = false;
      $("restart").focus();
    },
  };
  const script = document.createElement("script");
  script.src = name + ".js";
  document.body.appendChild(script);
}

$("restart").addEventListener("click", () => window.location.reload());

// Where the programs cannot run, their names on the start page are no links.
function unlinkPrograms() {
  for (const name of programs) $("run-" + name).removeAttribute("href");
}

(async () => {
  if (window.location.protocol === "file:") {
    // The browser fetches nothing and runs no threads for a page opened as a file.
    $("not-served").hidden = false;
    unlinkPrograms();
    $("start").hidden = false;
    return;
  }
  const query = new URLSearchParams(window.location.search);
  if (query.has("pad")) return startPad(query.get("pad"), query.get("relay") || "");
  const name = query.get("run");
  const runnable = await window.kxIsolation;
  const threads = runnable && typeof SharedArrayBuffer !== "undefined";
  if (!threads) {
    $("no-threads").hidden = false;
    unlinkPrograms();
  }
  if (threads && programs.includes(name)) {
    // A first visit stores the default before the program reads.
    let settings = null;
    try {
      settings = await kxSettingsStore.read();
    } catch (error) {
      console.warn("no settings file:", error);
    }
    startProgram(name, settings);
  } else {
    $("start").hidden = false;
    await showSettings($("start"));
  }
})();
