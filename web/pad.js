// The phone pad page (index.html?pad=CODE&relay=URL): joins room CODE at the relay URL as a
// pad, shows the player number its seat gives, and sends one Steer or Space message per push
// of a button (touch or mouse) or of an arrow key or Space, and a Ping every 20 s with the
// round trip the last one took (the host shows it as the player's lag). Its messages' bytes
// come from network play's own codec (pad-codec.js); a wrong or closed room is a notice.
"use strict";
/* exported startPad */  // page.js starts the pad

const padColours = { 1: "#00aa00", 2: "#00aaaa", 3: "#aa0000", 4: "#aa00aa" };
const padButtons = { "pad-up": 1, "pad-right": 2, "pad-down": 3, "pad-left": 4, "pad-space": 0 };
const padKeys = { ArrowUp: 1, ArrowRight: 2, ArrowDown: 3, ArrowLeft: 4, " ": 0 };
const padPingMs = 20000;  // the relay closes a connection silent for 60 s
// What the relay's refusals mean (NETWORK.md), as the pad's notice says them.
const padRefusals = {
  1: "There is no such room at the relay: check the code, or ask the host for a new one.",
  2: "The room is full.",
  8: "The host has left: the room is closed.",
  9: "The relay is full: try again later.",
  10: "The host dropped this pad.",
};

function loadPadCodec() {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "pad-codec.js";
    script.onload = () => resolve(window.kxPadCodec());
    script.onerror = () => reject(new Error("pad-codec.js did not load"));
    document.head.appendChild(script);
  });
}

// `encode(codec, buffer)` writes one message at buffer and gives its length; gives its bytes.
function padBytes(codec, buffer, encode) {
  const length = encode(buffer);
  return codec.HEAPU8.slice(buffer, buffer + length);
}

async function startPad(code, relay) {
  const $ = (id) => document.getElementById(id);
  const status = $("pad-status");
  $("pad").hidden = false;
  document.title = "kormivex pad";
  const notice = (text) => {
    status.textContent = text;
    status.classList.add("pad-notice");
  };
  let codec;
  try {
    codec = await loadPadCodec();
  } catch (error) {
    return notice(`The pad cannot start here (${error.message}).`);
  }
  const buffer = codec._malloc(codec._kx_pad_message_bytes());
  const codeBytes = new TextEncoder().encode(code);
  const codeAt = codec._malloc(codeBytes.length + 1);
  codec.HEAPU8.set(codeBytes, codeAt);
  codec.HEAPU8[codeAt + codeBytes.length] = 0;
  const join = padBytes(codec, buffer, (at) => codec._kx_pad_join(codeAt, at));
  codec._free(codeAt);
  if (join.length === 0) return notice(`"${code}" is no room code: it has 16 letters and digits.`);

  let socket;
  try {
    socket = new WebSocket(relay);
  } catch (error) {
    return notice(`"${relay}" is no relay address (${error.message}).`);
  }
  socket.binaryType = "arraybuffer";
  let ended = false;
  const end = (text) => {
    if (ended) return;
    ended = true;
    notice(text);
    $("pad").classList.add("pad-ended");
    socket.close();
  };
  const push = (direction) => {
    if (ended || socket.readyState !== WebSocket.OPEN) return;
    socket.send(padBytes(codec, buffer, (at) => codec._kx_pad_push(direction, at)));
  };
  // Each Ping tells the host the round trip the one before it took, as its lag.
  let nonce = 0;
  let pingSentAt = null;
  let lagMs = codec._kx_pad_lag_unknown();
  let pinger;
  const ping = () => {
    nonce = (nonce + 1) >>> 0;
    pingSentAt = performance.now();
    socket.send(padBytes(codec, buffer, (at) => codec._kx_pad_ping(nonce, lagMs, at)));
  };
  socket.addEventListener("open", () => {
    socket.send(join);
    status.textContent = "In the room: waiting for a seat.";
    ping();  // so that the first lag the host hears is a measured one
    pinger = setInterval(ping, padPingMs);
  });
  socket.addEventListener("message", (event) => {
    if (!(event.data instanceof ArrayBuffer) || event.data.byteLength > codec._kx_pad_message_bytes())
      return end("The relay sent something this pad cannot read: it has left the room.");
    const bytes = new Uint8Array(event.data);
    codec.HEAPU8.set(bytes, buffer);
    const valueAt = codec._malloc(4);
    const heard = codec._kx_pad_heard(buffer, bytes.length, valueAt);
    const value = codec.HEAP32[valueAt >> 2];
    codec._free(valueAt);
    if (heard === 1) {
      // The seat: this pad steers player `value`.
      $("pad-player").textContent = `Player ${value}`;
      $("pad").style.setProperty("--pad-colour", padColours[value]);
      $("pad").dataset.player = value;
      status.textContent = "";
    } else if (heard === 3) {
      if (pingSentAt !== null && value >>> 0 === nonce) {
        lagMs = Math.round(performance.now() - pingSentAt);
        pingSentAt = null;
      }
    } else if (heard === 2) {
      end(padRefusals[value] || `The relay refused this pad (reason ${value}).`);
    } else if (heard === -1) {
      end("The relay sent something this pad cannot read: it has left the room.");
    }
  });
  socket.addEventListener("close", () => {
    clearInterval(pinger);
    end("The connection to the relay closed: the room is gone or out of reach.");
  });

  for (const [id, direction] of Object.entries(padButtons)) {
    $(id).addEventListener("pointerdown", (event) => {
      event.preventDefault();
      push(direction);
    });
  }
  document.addEventListener("keydown", (event) => {
    if (!(event.key in padKeys)) return;
    event.preventDefault();
    if (!event.repeat) push(padKeys[event.key]);
  });
}
