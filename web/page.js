// The page: the start page, one program on canvas#screen (index.html?run=NAME) and what
// surrounds it: full screen, the notice when it ends, the settings file's download, upload
// (checked by the programs' own codec) and restoring; kormivex as a network game's host
// (index.html?run=kormivex&host=URL) or follower (index.html?run=kormivex&join=CODE&relay=URL)
// through the relay's WebSocket; or a phone's pad (pad.js, index.html?pad=CODE&relay=URL). Opened as a file, it says it must be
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

// The relay's address the start page offers: the last one used here, else port 7777 of this
// page's own host (make relay's), over TLS when the page is.
const relayKey = "kx-relay";
function lastRelay() {
  try {
    const last = window.localStorage.getItem(relayKey);
    if (last) return last;
  } catch (error) {
    // Site data is blocked: nothing was kept.
  }
  const scheme = window.location.protocol === "https:" ? "wss" : "ws";
  return `${scheme}://${window.location.hostname || "127.0.0.1"}:7777`;
}
// Kept once a room was opened or joined through it, and only a relay's address.
function keepRelay(url) {
  let scheme = null;
  try {
    scheme = new URL(url).protocol;
  } catch (error) {
    return;  // no URL at all
  }
  if (scheme !== "ws:" && scheme !== "wss:") return;
  try {
    window.localStorage.setItem(relayKey, url);
  } catch (error) {
    // Site data is blocked: the next visit offers the default again.
  }
}

// A network game's side of the page: the relay's WebSocket, which the C++ speaks through
// (kxRelaySend, Module._kx_relay_heard, Module._kx_relay_closed), and what the page shows of
// the game: the room's links (and the pad link's QR code) for a host, the seat for a
// follower, the lag, the notices.
function networkGame(query) {
  const hostUrl = query.get("host");
  const code = query.get("join");
  if (hostUrl === null && code === null) return null;
  const relayUrl = hostUrl ?? query.get("relay") ?? "";
  const panel = $("network");
  panel.hidden = false;
  const notice = (text) => {
    const line = document.createElement("p");
    line.textContent = text;
    $("network-notices").appendChild(line);
    $("network-notices").hidden = false;
  };
  const game = {
    following: code !== null,
    arguments: code !== null ? ["join", code, query.get("player") || "0"] : ["host"],
    notice,
  };
  $("network-status").textContent = game.following
    ? "Joining the room at the relay..."
    : "Opening a room at the relay...";

  let socket = null;
  try {
    socket = new WebSocket(relayUrl);
    socket.binaryType = "arraybuffer";
  } catch (error) {
    notice(`"${relayUrl}" is no relay address (${error.message}): it is ws://HOST:PORT or wss://HOST:PORT.`);
  }
  const waiting = [];  // what the C++ sent before the connection opened
  let started = false;  // the C++ has begun to speak: it can be told of the close
  let closed = socket === null;
  let told = false;
  const tellClosed = () => {
    if (!started || !closed || told) return;
    told = true;
    setTimeout(() => Module._kx_relay_closed());
  };
  if (socket) {
    socket.addEventListener("open", () => {
      for (const bytes of waiting.splice(0)) socket.send(bytes);
    });
    socket.addEventListener("message", (event) => {
      // A message larger than any the codec decodes is none of the game's.
      if (!(event.data instanceof ArrayBuffer) || event.data.byteLength > 4096) return;
      const bytes = new Uint8Array(event.data);
      const at = Module._malloc(Math.max(bytes.length, 1));
      Module.HEAPU8.set(bytes, at);
      Module._kx_relay_heard(at, bytes.length);
      Module._free(at);
    });
    socket.addEventListener("close", () => {
      closed = true;
      tellClosed();
    });
  }
  // --- The calls of the C++ into the page for network play (machines/page/page_contract.h):
  // kxRelaySend, kxRoomOpened, kxSeated, kxLagShown, kxNetworkNotice. ---
  game.calls = {
    kxRelaySend(bytes) {
      started = true;
      if (closed) return tellClosed();
      if (socket.readyState === WebSocket.OPEN) socket.send(bytes);
      else waiting.push(bytes);
    },
    kxRoomOpened(room) {
      keepRelay(relayUrl);
      const page = new URL(window.location.href);
      page.search = "";
      page.hash = "";
      const relay = encodeURIComponent(relayUrl);
      const join = `${page.href}?run=kormivex&join=${room}&relay=${relay}`;
      const pad = `${page.href}?pad=${room}&relay=${relay}`;
      $("network-status").textContent = `Room ${room} is open. Others follow this game, and steer a player of it, with`;
      $("room-join").href = $("room-join").textContent = join;
      $("room-pad").href = $("room-pad").textContent = pad;
      $("room-links").hidden = false;
      panel.dataset.room = room;
      const qr = document.createElement("canvas");
      qr.width = 256;
      qr.title = pad;
      $("room-qr").replaceChildren(qr);
      KxRoomQr.draw(qr, pad).then(
        () => (qr.dataset.drawn = "true"),
        (error) => notice(`The pad link's QR code cannot be drawn: ${error.message}.`));
    },
    kxSeated(player) {
      keepRelay(relayUrl);
      $("network-status").textContent = player
        ? `Following the host's game: your arrow keys, W D S A and Space steer player ${player}.`
        : "Following the host's game. Every player's seat is taken: your keys steer nobody.";
      panel.dataset.player = player;
    },
    kxLagShown(text) {
      const lag = $("network-lag");
      lag.textContent = text ? `Lag: ${text}.` : "";
      lag.hidden = !text;
    },
    kxNetworkNotice: notice,
  };
  return game;
}

$("host-online").addEventListener("submit", (event) => {
  event.preventDefault();
  const relay = $("host-relay").value.trim();
  window.location.search = `?run=kormivex&host=${encodeURIComponent(relay)}`;
});

// Starts program `name` on the settings file's `settings` (null when it could not be read);
// `network` is its network game, if any (networkGame).
function startProgram(name, settings, network) {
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
    // main's arguments: the network game's role.
    arguments: network ? network.arguments : [],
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
        if (network && network.following) {
          // A folder in memory that only the host's settings file will be in.
          FS.mkdir("/following");
          FS.chdir("/following");
          return;
        }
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
      // The C++ places the picture anew when the stage changes its size in device pixels.
      const resized = () => Module._kx_stage_resized();
      const observer = new ResizeObserver(resized);
      try {
        observer.observe($("stage"), { box: "device-pixel-content-box" });
      } catch (error) {
        // A browser that does not count device pixels: the size in CSS pixels, and a zoom.
        observer.observe($("stage"));
        window.addEventListener("resize", resized);
      }
    },
    // --- The calls of the C++ into the page (machines/page/page_contract.h): kxPlace,
    // kxShow, kxToggleFullscreen, kxKeepFiles (answered through Module._kx_files_kept),
    // kxEnded. ---
    // The picture is now `width` x `height` pixels, repeated `scaleX` x `scaleY` times on the
    // canvas, which the browser filters linearly to `targetWidth` x `targetHeight` device
    // pixels; kxShow draws it whole next.
    kxPlace(width, height, scaleX, scaleY, targetWidth, targetHeight) {
      screen.width = width * scaleX;
      screen.height = height * scaleY;
      const ratio = window.devicePixelRatio || 1;
      screen.style.width = targetWidth / ratio + "px";
      screen.style.height = targetHeight / ratio + "px";
      Object.assign(screen.dataset, { pictureWidth: width, pictureHeight: height, scaleX, scaleY });
    },
    // Parts of the canvas, the only ones that changed: `rects` holds x, y, width and height of
    // each, `bytes` their RGBA pixels one part after another; `drawMs` is what the program's
    // side spent on the frame (kept, with the page's own time, where a benchmark asks for it
    // by setting window.kxFrameCosts to an array).
    kxShow(bytes, rects, drawMs) {
      const start = performance.now();
      const context = screen.getContext("2d");
      let at = 0;
      for (let i = 0; i < rects.length; i += 4) {
        const [x, y, width, height] = rects.subarray(i, i + 4);
        const size = width * height * 4;
        context.putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer, at, size), width, height), x, y);
        at += size;
      }
      screen.dataset.frames = Number(screen.dataset.frames || 0) + 1;
      if (window.kxFrameCosts)
        window.kxFrameCosts.push({
          width: Number(screen.dataset.pictureWidth), height: Number(screen.dataset.pictureHeight),
          pixels: at / 4, drawMs, showMs: performance.now() - start,
        });
    },
    kxToggleFullscreen: toggleFullscreen,
    // Stores the files; if the browser refuses, takes back what it had stored, and answers
    // the program with `refusedError` (its errno for a full disk). Where the browser keeps
    // nothing for the site, the file goes to the page's memory, for the end notice's download.
    kxKeepFiles(answer, refusedError) {
      const FS = Module.FS;
      if (network && network.following) return Module._kx_files_kept(answer, 0);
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
      // A follower's settings were the host's: this browser's are none of its business.
      if (!network?.following) await showSettings(ended);
      ended.hidden = false;
      $("restart").focus();
    },
    ...(network ? network.calls : {}),
  };
  const script = document.createElement("script");
  script.src = name + ".js";
  document.body.appendChild(script);
}

$("restart").addEventListener("click", () => window.location.reload());

// Where the programs cannot run, their names on the start page are no links, and no game is
// offered to host.
function unlinkPrograms() {
  for (const name of programs) $("run-" + name).removeAttribute("href");
  $("host-online").hidden = true;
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
    const network = name === "kormivex" ? networkGame(query) : null;
    // A first visit stores the default before the program reads; a follower's settings are
    // the host's, and this browser's are left alone.
    let settings = null;
    if (!network?.following) {
      try {
        settings = await kxSettingsStore.read();
      } catch (error) {
        console.warn("no settings file:", error);
      }
    }
    startProgram(name, settings, network);
  } else {
    $("host-relay").value = lastRelay();
    $("start").hidden = false;
    await showSettings($("start"));
  }
})();
