// kormivex as a network game's host and follower in the page, through a real kxrelay on
// 127.0.0.1: a page hosts (its own keys steer, its room's links shown, the pad link's QR code
// reads back to that link), a kxsim follows it from the start and a page follower joins late,
// both end on the host's last picture, and the host shows each follower's lag, the page
// follower its round trip and the others' lag; a follower page (by its keys and its game pad)
// and a pad page steer players of the page host's game; a wrong room and a code that is none are
// notices on a follower page, and so are a host that goes, and a relay that is not there on a
// host page.
"use strict";

const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const lib = require("./lib.js");
const { build, withRelay } = require("./relay.js");

const text = { width: 640, height: 400 };
const vga = { width: 640, height: 480 };

// A digest of the picture the page shows, read at the program's coordinates as pixelsIn reads
// them: { width, height, digest }.
function shownPicture(page) {
  return page.evaluate(() => {
    const screen = document.getElementById("screen");
    const width = Number(screen.dataset.pictureWidth);
    const height = Number(screen.dataset.pictureHeight);
    const sx = Number(screen.dataset.scaleX);
    const sy = Number(screen.dataset.scaleY);
    const data = screen.getContext("2d").getImageData(0, 0, screen.width, screen.height).data;
    let digest = 2166136261;
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x) {
        const i = ((y * sy + (sy >> 1)) * screen.width + (x * sx + (sx >> 1))) * 4;
        for (let c = 0; c < 3; ++c) digest = Math.imul(digest ^ data[i + c], 16777619) >>> 0;
      }
    return { width, height, digest };
  });
}

// The same digest of a PNG file's picture, decoded by the browser in `page`.
function filePicture(page, file) {
  const url = "data:image/png;base64," + fs.readFileSync(file).toString("base64");
  return page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    let digest = 2166136261;
    for (let i = 0; i < data.length; i += 4)
      for (let c = 0; c < 3; ++c) digest = Math.imul(digest ^ data[i + c], 16777619) >>> 0;
    return { width: image.width, height: image.height, digest };
  }, url);
}

// Opens a page hosting kormivex at the relay; resolves to { page, code } once its room is open.
async function hostGame(browser, server, relay) {
  const page = await lib.openPage(browser,
    `${server.url}index.html?run=kormivex&host=${encodeURIComponent(relay.url)}`);
  const code = await lib.until(page, () => document.getElementById("network").dataset.room);
  return { page, code };
}

// The lag `page` shows once it matches `pattern` (a RegExp's source).
const lagShown = (page, pattern) =>
  lib.until(page, (pattern) => {
    const lag = document.getElementById("network-lag");
    return !lag.hidden && new RegExp(pattern).test(lag.textContent) && lag.textContent;
  }, pattern);

const followerUrl = (server, relay, code) =>
  `${server.url}index.html?run=kormivex&join=${encodeURIComponent(code)}&relay=${encodeURIComponent(relay.url)}`;

// Answers the game's question with `players` and waits for the round's border.
async function startRound(page, players) {
  await lib.untilPicture(page, text, { x: 0, y: 64, width: 640, height: 16 }, (p) => p.includes(0xaaaaaa));
  await page.click("#screen");
  await page.keyboard.press(String(players));
  await page.keyboard.press("Enter");
  await untilBorder(page);
}

const untilBorder = (page) =>
  lib.untilPicture(page, vga, { x: 4, y: 4, width: 1, height: 1 }, (p) => p[0] === 0xffffff);

// Waits until the page has shown `count` more frames: the game has gone on by a few of its own.
async function framesLater(page, count) {
  const frames = await page.$eval("#screen", (e) => Number(e.dataset.frames));
  await lib.until(page, (n) => Number(document.getElementById("screen").dataset.frames) >= n, frames + count);
}

// kxsim following room `code`, its snapshots in a folder of its own; resolves, when it ends,
// to { status, stderr, snapshots }.
function kxsimFollowing(relay, code) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-follower-"));
  const snapshots = path.join(folder, "snapshots");
  const kxsim = spawn(path.join(build, "kxsim"),
    ["--snapshots", snapshots, "--join", `${relay.url}/${code}`, "kormivex"],
    { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  kxsim.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) =>
    kxsim.on("exit", (status) => resolve({ status, stderr, snapshots })));
  return { ended, stop: () => kxsim.kill() };
}

test("a page hosts: a kxsim following from the start and a page joining late end on its picture", () =>
  withRelay(async ({ server, browser, relay }) => {
    const { page: host, code } = await hostGame(browser, server, relay);
    const joinLink = await host.$eval("#room-join", (e) => e.href);
    assert.equal(joinLink, followerUrl(server, relay, code));
    const padLink = `${server.url}index.html?pad=${code}&relay=${encodeURIComponent(relay.url)}`;
    assert.equal(await host.$eval("#room-pad", (e) => e.href), padLink);
    assert.equal(await host.$eval("#room-pad", (e) => e.textContent), padLink);
    // A phone's camera reads the pad link shown from the room's QR code.
    const qr = await lib.until(host, () => {
      const canvas = document.querySelector("#room-qr canvas");
      return canvas?.dataset.drawn === "true" && canvas.toDataURL("image/png");
    });
    assert.deepEqual(lib.zbarRead(qr), Buffer.from(padLink, "utf8"));
    const kxsim = kxsimFollowing(relay, code);
    try {
      await startRound(host, 2);
      for (const key of ["KeyD", "KeyW", "ArrowRight"]) {
        await framesLater(host, 12);
        await host.keyboard.press(key);
      }
      // The results, then the second round.
      await lib.untilPicture(host, text, { x: 0, y: 0, width: 640, height: 16 }, (p) => p.includes(0xaaaaaa));
      await host.keyboard.press("Space");
      await untilBorder(host);

      // A follower that joins now runs through the host's game so far.
      const hosts = await lib.withOtherBrowser(async (other) => {
        const follower = await lib.openPage(other, joinLink);
        // kxsim, in the room first, has player 2.
        await lib.until(follower, () => document.getElementById("network").dataset.player === "3");
        assert.match(await follower.$eval("#network-status", (e) => e.textContent), /steer player 3\./);
        // Each follower pings: the host shows both followers' lag, the page follower its own
        // round trip and, from the stream, the kxsim's lag.
        await lagShown(host, "^Lag: player 2: \\d+ ms, player 3: \\d+ ms\\.$");
        await lagShown(follower, "^Lag: round trip \\d+ ms - player 2: \\d+ ms\\.$");
        await untilBorder(follower);
        await framesLater(host, 20);
        await lib.breakAndExpect255(host);
        assert.equal(await lib.endedText(follower), "The program ended with status 255.");
        const picture = await shownPicture(host);
        assert.deepEqual(await shownPicture(follower), picture);
        assert.equal(await follower.$eval("#network-notices", (e) => e.hidden ? "" : e.textContent), "");
        assert.deepEqual(follower.errors, []);
        return picture;
      });

      const followed = await kxsim.ended;
      assert.equal(followed.status, 255, followed.stderr);
      assert.doesNotMatch(followed.stderr, /not the host/);
      assert.deepEqual(await filePicture(host, path.join(followed.snapshots, "final.png")), hosts);
    } finally {
      kxsim.stop();
    }
  }));

// How many columns of the playing field hold a pixel of `colour`: 1 for a player that rode
// straight up, more once it turned.
const columnsOf = (colour) => `(p) => new Set(p.map((c, i) => c === ${colour} ? i % 632 : -1)).size - 1`;

// The first row of the playing field that holds a pixel of `colour`: the highest its line
// reached.
const topRowOf = (colour) => `(p) => Math.floor(p.indexOf(${colour}) / 632)`;

test("a follower page and a pad page steer their players in the page host's game", () =>
  withRelay(async ({ server, browser, relay }) => {
    const { page: host, code } = await hostGame(browser, server, relay);
    const field = { x: 4, y: 5, width: 632, height: 455 };
    const turned = (colour) =>
      lib.untilPicture(host, vga, field, `(p) => (${columnsOf(colour)})(p) >= 10`);
    await lib.withOtherBrowser(async (other) => {
      // The pad, first in the room, steers player 2 (cyan); the follower player 3 (red), with
      // its own arrow key. Each is brought to the front to be used: a page behind another
      // tab draws nothing and takes no input.
      const pad = await other.newPage();
      pad.setDefaultTimeout(lib.patience);
      await pad.setViewport({ width: 400, height: 800, isMobile: true, hasTouch: true });
      await pad.goto(`${server.url}index.html?pad=${code}&relay=${encodeURIComponent(relay.url)}`);
      await pad.waitForFunction(() => document.getElementById("pad-player").textContent === "Player 2");
      const follower = await lib.openPage(other, followerUrl(server, relay, code), lib.fakePads);
      await lib.until(follower, () => document.getElementById("network").dataset.player === "3");

      await startRound(host, 3);
      await pad.bringToFront();
      await pad.tap("#pad-right");
      await turned(0x00aaaa);
      await follower.bringToFront();
      await untilBorder(follower);
      await follower.click("#screen");
      await follower.keyboard.press("ArrowRight");
      await turned(0xaa0000);
      // The follower's game pad steers its player too: up again, above the row it turned on.
      const [turnedOn] = await Promise.all([
        lib.untilPicture(host, vga, field, `(p) => (${topRowOf(0xaa0000)})(p) + 1`),
        follower.evaluate(() => kxFakePads.connect()),
      ]);
      await lib.padPress(follower, 0, 12);
      await lib.untilPicture(host, vga, field, `(p) => (${topRowOf(0xaa0000)})(p) < ${turnedOn - 1 - 10}`);
    });
    await lib.breakAndExpect255(host);
  }));

test("a room the relay has not, a code that is none, a host gone and a relay that is not there are notices", () =>
  withRelay(async ({ server, browser, relay }) => {
    const notices = async (url) => {
      const page = await lib.openPage(browser, url);
      await page.waitForSelector("#network-notices:not([hidden])");
      return page.$eval("#network-notices", (e) => e.textContent);
    };
    assert.match(await notices(followerUrl(server, relay, "a".repeat(16))),
      /Cannot join the room a{16}: there is no such room\./);
    assert.match(await notices(followerUrl(server, relay, "not-a-code")),
      /"not-a-code" is no room code/);
    // A host that goes: its follower is told, and its program ends where the stream did.
    const { page: host, code } = await hostGame(browser, server, relay);
    await lib.withOtherBrowser(async (other) => {
      const follower = await lib.openPage(other, followerUrl(server, relay, code), lib.fakePads);
      await lib.until(follower, () => document.getElementById("network").dataset.player === "2");
      await host.close();
      await follower.waitForSelector("#network-notices:not([hidden])");
      assert.match(await follower.$eval("#network-notices", (e) => e.textContent),
        /The host's stream was cut: the host is gone\./);
      assert.equal(await lib.endedText(follower), "The program ended with status 255.");
      assert.match(await follower.$eval("#network-notices", (e) => e.textContent),
        /Not the host's game: the program ended with status 255 after the host's stream was cut\./);
    });
    // A host at an address where no relay listens opens no room, and says so.
    assert.match(await notices(`${server.url}index.html?run=kormivex&host=${encodeURIComponent("ws://127.0.0.1:1")}`),
      /No room was opened: the relay cannot be reached/);
  }));
