// The page: the start page, or one program on canvas#screen (index.html?run=NAME), and what
// surrounds it: full screen, the notice when it ends, the settings file's download and upload.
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
  $("settings-download").href = dataUrl(await kxSettingsStore.read());
}

function settingsMessage(text) {
  $("settings-message").textContent = text;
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
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    await kxSettingsStore.write(bytes);
    $("settings-download").href = dataUrl(bytes);
    settingsMessage(`The settings are now ${file.name} (${bytes.length} bytes).`);
  } catch (error) {
    settingsMessage(`The browser refused to store ${file.name} (${error}). The settings are unchanged.`);
  }
});

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else $("stage").requestFullscreen().catch(() => {});
  $("screen").focus();
}

// Lays the picture out: the largest box of the monitor's 4:3 shape that fits the stage, with
// the canvas at the largest whole scale of the picture that fits that box in device pixels.
const picture = { source: document.createElement("canvas"), shown: null };

function layOut() {
  const shown = picture.shown;
  if (!shown) return;
  const screen = $("screen");
  const stage = $("stage");
  const box = Math.min(stage.clientWidth / shown.width, stage.clientHeight / shown.height);
  const width = Math.max(1, Math.floor(shown.width * box));
  const height = Math.max(1, Math.floor(shown.height * box));
  const ratio = window.devicePixelRatio || 1;
  const source = picture.source;
  const scale = Math.max(
    1,
    Math.floor(Math.min((width * ratio) / source.width, (height * ratio) / source.height)),
  );
  if (screen.width !== source.width * scale || screen.height !== source.height * scale) {
    screen.width = source.width * scale;
    screen.height = source.height * scale;
  }
  screen.style.width = width + "px";
  screen.style.height = height + "px";
  screen.dataset.scale = String(scale);
  const context = screen.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, screen.width, screen.height);
}

window.addEventListener("resize", layOut);
document.addEventListener("fullscreenchange", layOut);

function startProgram(name) {
  const screen = $("screen");
  $("stage").hidden = false;
  $("fullscreen").addEventListener("click", toggleFullscreen);
  screen.addEventListener("click", () => screen.focus());
  document.title = name;
  const report = $("report");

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
    // A new picture: `drawMs` is what the program's side spent on it (kept, with the page's
    // own time, where a benchmark asks for it by setting window.kxFrameCosts to an array).
    kxShow(bytes, width, height, shownWidth, shownHeight, drawMs) {
      const start = performance.now();
      const source = picture.source;
      if (source.width !== width || source.height !== height) {
        source.width = width;
        source.height = height;
      }
      const image = new ImageData(new Uint8ClampedArray(bytes.buffer), width, height);
      source.getContext("2d").putImageData(image, 0, 0);
      picture.shown = { width: shownWidth, height: shownHeight };
      screen.dataset.pictureWidth = String(width);
      screen.dataset.pictureHeight = String(height);
      layOut();
      screen.dataset.frames = String(Number(screen.dataset.frames || 0) + 1);
      if (window.kxFrameCosts)
        window.kxFrameCosts.push({ width, height, drawMs, showMs: performance.now() - start });
    },
    kxToggleFullscreen: toggleFullscreen,
    // Stores the files; if the browser refuses, takes back what it had stored, and answers
    // the program with `refusedError` (its errno for a full disk).
    kxKeepFiles(answer, refusedError) {
      const FS = Module.FS;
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

(async () => {
  const name = new URLSearchParams(window.location.search).get("run");
  const runnable = await window.kxIsolation;
  const threads = runnable && typeof SharedArrayBuffer !== "undefined";
  if (!threads) $("no-threads").hidden = false;
  if (threads && programs.includes(name)) {
    await kxSettingsStore.read();  // a first visit stores the default before the program reads
    startProgram(name);
  } else {
    $("start").hidden = false;
    await showSettings($("start"));
  }
})();
