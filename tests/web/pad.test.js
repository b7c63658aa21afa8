// The phone pad page (index.html?pad=CODE&relay=URL) through a real kxrelay on 127.0.0.1: a
// host (a page of the site speaking the codec's bytes over the browser's WebSocket) opens a
// room and seats the pad on player 3; each tap and each key (held down too) gives the host
// exactly one Steer or Space; a wrong room, a closed one and a code that is none are each a notice.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const lib = require("./lib.js");
const { withRelay } = require("./relay.js");

// In a page of the site: a host that opens a room at `relayUrl`, seats every pad that joins on
// `player`, keeps the message each peer sends it (a FromPeer's inner bytes) in window.heard,
// but its pings, which it answers and keeps in window.pings. Resolves to the room's code.
function openRoom(page, relayUrl, player) {
  return page.evaluate(
    ({ relayUrl, player }) =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(relayUrl);
        socket.binaryType = "arraybuffer";
        window.host = socket;
        window.heard = [];
        window.pings = [];
        const le32 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24);
        socket.onopen = () => socket.send(new Uint8Array([0x20, 0, 0]));  // Open
        socket.onerror = () => reject(new Error("the host's connection failed"));
        socket.onmessage = (event) => {
          const bytes = new Uint8Array(event.data);
          if (bytes[0] === 0x21) {  // Opened: the code, then the host token
            resolve(String.fromCharCode(...bytes.subarray(3, 19)));
          } else if (bytes[0] === 0x25) {  // PeerJoined: ToPeer(peer, Seat(player, token))
            const token = Array.from({ length: 16 }, (_, i) => i + 1);
            socket.send(new Uint8Array([0x28, 24, 0, ...bytes.subarray(3, 7), 0x09, 17, 0, player, ...token]));
          } else if (bytes[0] === 0x27 && bytes[7] === 0x03) {  // FromPeer(Ping): ToPeer(Pong)
            window.pings.push({ nonce: le32(bytes, 10) >>> 0, lagMs: bytes[14] | (bytes[15] << 8) });
            socket.send(new Uint8Array([0x28, 11, 0, ...bytes.subarray(3, 7), 0x08, 4, 0, ...bytes.subarray(10, 14)]));
          } else if (bytes[0] === 0x27) {  // FromPeer
            window.heard.push({ peer: le32(bytes, 3), message: Array.from(bytes.subarray(7)) });
          }
        };
      }),
    { relayUrl, player },
  );
}

async function openPad(browser, server, code, relayUrl) {
  const page = await browser.newPage();
  page.setDefaultTimeout(lib.patience);
  await page.setViewport({ width: 400, height: 800, isMobile: true, hasTouch: true });
  await page.goto(`${server.url}index.html?pad=${encodeURIComponent(code)}&relay=${encodeURIComponent(relayUrl)}`);
  return page;
}

const noticeOf = async (page) => {
  await page.waitForSelector("#pad-status.pad-notice");
  return page.$eval("#pad-status", (e) => e.textContent);
};

test("the pad page: seated on player 3, each tap and key is one message at the host", () =>
  withRelay(async ({ server, browser, relay }) => {
    const host = await lib.openPage(browser, server.url);
    const code = await openRoom(host, relay.url, 3);
    const pad = await openPad(browser, server, code, relay.url);
    await pad.waitForFunction(() => document.getElementById("pad-player").textContent === "Player 3");
    for (const id of ["pad-up", "pad-right", "pad-down", "pad-left", "pad-space"])
      assert.equal(await pad.$eval(`#${id}`, (e) => getComputedStyle(e).backgroundColor), "rgb(170, 0, 0)");
    assert.equal(await pad.$eval("#start", (e) => e.hidden), true);

    const steerRight = [0x01, 1, 0, 2];
    const space = [0x02, 0, 0];
    const steerLeft = [0x01, 1, 0, 4];
    const steerUp = [0x01, 1, 0, 1];
    const steerDown = [0x01, 1, 0, 3];
    const pushes = [
      [() => pad.tap("#pad-right"), steerRight],
      [() => pad.tap("#pad-space"), space],
      [() => pad.keyboard.press("ArrowLeft"), steerLeft],
      [() => pad.keyboard.press(" "), space],
      // A key held down: its auto-repeats push nothing more.
      [async () => {
        for (let i = 0; i < 4; i++) await pad.keyboard.down("ArrowDown");
        await pad.keyboard.up("ArrowDown");
      }, steerDown],
      [() => pad.click("#pad-up"), steerUp],
    ];
    for (const [index, [push]] of pushes.entries()) {
      await push();
      await host.waitForFunction((n) => window.heard.length >= n, {}, index + 1);
    }
    const heard = await host.evaluate(() => window.heard);
    assert.deepEqual(heard.map((h) => h.message), pushes.map(([, message]) => message));
    assert.equal(new Set(heard.map((h) => h.peer)).size, 1);

    // The host goes: the room closes, and the pad says so.
    await host.evaluate(() => window.host.close());
    assert.match(await noticeOf(pad), /The host has left: the room is closed\./);
  }));

test("the pad page: each ping tells the host the round trip the one before took", () =>
  withRelay(async ({ server, browser, relay }) => {
    const host = await lib.openPage(browser, server.url);
    const code = await openRoom(host, relay.url, 2);
    await openPad(browser, server, code, relay.url);
    // The first comes as the pad enters the room, the next 20 s later.
    // Polled on a timer: the host's page is in the background, where no animation frame comes.
    await host.waitForFunction(() => window.pings.length >= 2, { timeout: 60000, polling: 500 });
    const [first, second] = await host.evaluate(() => window.pings);
    assert.equal(first.lagMs, 65535, "no round trip measured before the first");
    assert.equal(second.nonce, first.nonce + 1);
    // Through a relay on this machine and a browser's timers: well under a second.
    assert.ok(second.lagMs < 1000, `a round trip of ${second.lagMs} ms`);
  }));

test("the pad page: a room the relay has not and a code that is none are notices", () =>
  withRelay(async ({ server, browser, relay }) => {
    const wrong = await openPad(browser, server, "a".repeat(16), relay.url);
    assert.match(await noticeOf(wrong), /There is no such room at the relay/);
    const none = await openPad(browser, server, "not-a-code", relay.url);
    assert.match(await noticeOf(none), /"not-a-code" is no room code/);
  }));
