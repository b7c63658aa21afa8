// kormivex as a network game's host and follower in the page, through a real kxrelay on
// 127.0.0.1: a page hosts (its own keys steer, its room's links shown, the pad link's QR code
// reads back to that link), a kxsim follows it from the start and a page follower joins late,
// both end on the host's last picture, and the host shows each follower's lag, the page
// follower its round trip and the others' lag; a follower page (by its keys and its game pad)
// and a pad page steer players of the page host's game; a wrong room and a code that is none are
// notices on a follower page, and so are a host that goes, and a relay that is not there on a
// host page. A page host's Ctrl+Break wherever its DOS takes it (during the speed test, at the
// question, in a round, at the results) ends its kxsim and page followers on its last screen,
// and its leaving after its End is no news; a follower page tells where its end is not the
// host's End (both statuses, or the last screen).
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
// them: { width, height, digest }. Of a text screen (640x400), rows 13 and 14 of each cell are
// left out: the blinking cursor's, lit or not as the moment falls.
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
      for (let x = 0; x < width && !(height === 400 && y % 16 >= 13 && y % 16 <= 14); ++x) {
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
    const { width, height } = image;
    const data = context.getImageData(0, 0, width, height).data;
    let digest = 2166136261;
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width && !(height === 400 && y % 16 >= 13 && y % 16 <= 14); ++x) {
        const i = (y * width + x) * 4;
        for (let c = 0; c < 3; ++c) digest = Math.imul(digest ^ data[i + c], 16777619) >>> 0;
      }
    return { width, height, digest };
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

// kxsim following room `code`, its snapshots and its last screen (lastScreen, a PNG) in a
// folder of its own; resolves, when it ends, to { status, stderr, snapshots, lastScreen }.
function kxsimFollowing(relay, code) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-follower-"));
  const snapshots = path.join(folder, "snapshots");
  const lastScreen = path.join(folder, "last.png");
  const kxsim = spawn(path.join(build, "kxsim"),
    ["--snapshots", snapshots, "--last-screen", lastScreen, "--join", `${relay.url}/${code}`,
      "kormivex"],
    { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  kxsim.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) =>
    kxsim.on("exit", (status) => resolve({ status, stderr, snapshots, lastScreen })));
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

// Counts, in the page, the WebSockets that closed (kxSocketsClosed), for openPage's
// `beforeScripts`.
function countClosedSockets() {
  const Native = WebSocket;
  window.kxSocketsClosed = 0;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener("close", () => ++window.kxSocketsClosed);
    }
  };
}

const noticesOf = (page) =>
  page.$eval("#network-notices", (e) => (e.hidden ? "" : e.textContent));

// The page host's Ctrl+Break where its DOS acts on it: at the first write after the speed test
// (on the screen cleared for the title), at the question for the number of players, in a round
// and at the results. A kxsim following from the start and a page joining (late, for the
// speed test; before the break, for the rest) both end on the host's last screen, with status
// 255, telling nothing; and once the host's End has come, the host leaving adds no notice.
test("a page host broken anywhere: its kxsim and page followers end on its last screen", () =>
  withRelay(async ({ server, browser, relay }) => {
    const rowOf = (row) => ({ x: 0, y: row * 16, width: 640, height: 16 });
    const grey = (p) => p.includes(0xaaaaaa);
    const cases = [
      {
        where: "during the speed test",
        // "Testando velocidade do computador..." shows for the three seconds of the test.
        before: (host) => lib.untilPicture(host, text, rowOf(0), grey),
        joinsLate: true,
        // The title never came: the row the question's line would be on is blank.
        hostsEnd: (host) => lib.untilPicture(host, text, rowOf(4), (p) => !p.includes(0xaaaaaa)),
      },
      {
        where: "at the question",
        before: async (host) => {
          await lib.untilPicture(host, text, rowOf(8), grey);
          await host.click("#screen");
          await host.keyboard.press("2");
        },
        hostsEnd: (host) => lib.untilPicture(host, text, rowOf(9), grey),
      },
      {
        where: "in a round",
        before: async (host) => {
          await startRound(host, 2);
          await framesLater(host, 20);
        },
      },
      {
        where: "at the results",
        before: async (host) => {
          await startRound(host, 2);
          for (const key of ["KeyD", "KeyW", "ArrowRight"]) {
            await framesLater(host, 12);
            await host.keyboard.press(key);
          }
          await lib.untilPicture(host, text, rowOf(0), grey);
        },
        hostLeaves: true,
      },
    ];
    for (const c of cases) {
      const { page: host, code } = await hostGame(browser, server, relay);
      const kxsim = kxsimFollowing(relay, code);
      try {
        await lib.withOtherBrowser(async (other) => {
          const join = () => lib.openPage(other, followerUrl(server, relay, code), countClosedSockets);
          let follower = c.joinsLate ? null : await join();
          if (follower) await lib.until(follower, () => document.getElementById("network").dataset.player);
          await host.bringToFront();
          await c.before(host);
          await lib.breakAndExpect255(host);
          if (c.hostsEnd) await c.hostsEnd(host);
          const hosts = await shownPicture(host);
          follower ??= await join();
          assert.equal(await lib.endedText(follower), "The program ended with status 255.", c.where);
          assert.deepEqual(await shownPicture(follower), hosts, `${c.where}: the page follower's last screen`);
          assert.equal(await noticesOf(follower), "", c.where);
          const followed = await kxsim.ended;
          assert.equal(followed.status, 255, `${c.where}: ${followed.stderr}`);
          assert.match(followed.stderr, /^kxsim: the host's game ended with status 255$/m, c.where);
          assert.doesNotMatch(followed.stderr, /not the host/, c.where);
          assert.deepEqual(await filePicture(host, followed.lastScreen), hosts,
            `${c.where}: the kxsim follower's last screen`);
          if (c.hostLeaves) {
            // The relay refuses the host's peers once its grace is over, and closes them.
            await host.close();
            await lib.until(follower, () => window.kxSocketsClosed > 0);
            await follower.evaluate(() => new Promise((resolve) => setTimeout(() => setTimeout(resolve))));
            assert.equal(await noticesOf(follower), "", "the host leaving after its End is no news");
          }
          assert.deepEqual(follower.errors, [], c.where);
        });
      } finally {
        kxsim.stop();
        if (!host.isClosed()) await host.close();
      }
    }
  }));

// kx_test_host (a headless host whose End may be changed) starting room `code` with `keys`
// and `changes`, in a folder of its own holding the default settings; resolves to
// { code, leave } once its game has ended; `leave` ends its stay in the room.
function changedHost(relay, keys, changes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-test-host-"));
  fs.copyFileSync(path.join(__dirname, "../../data/kormivex.cfg"), path.join(folder, "kormivex.cfg"));
  fs.writeFileSync(path.join(folder, "keys"), keys);
  const host = spawn(path.join(build, "tests/kx_test_host"), [relay.url, "keys", ...changes],
    { cwd: folder, stdio: ["pipe", "pipe", "inherit"] });
  let out = "";
  return new Promise((resolve, reject) => {
    host.stdout.on("data", (chunk) => {
      out += chunk;
      const code = out.match(/^room (\w+)$/m);
      if (code && /^ended /m.test(out)) resolve({ code: code[1], leave: () => host.stdin.end() });
    });
    host.on("exit", (status) => reject(new Error(`kx_test_host ended with status ${status}: ${out}`)));
  });
}

// A host's End that is not the follower's own end (no honest host's is: a stream changed on
// its way): its player quit at the first question, and its End says another status, or
// another last screen. The follower page tells each, both statuses named.
test("a follower page tells where its end is not the host's End", () =>
  withRelay(async ({ server, browser, relay }) => {
    const cases = [
      { change: "status=3", told: "Not the host's game: the program ended with status 0, the host's with 3." },
      { change: "screen", told: "Not the host's game: the last screen is not the host's." },
    ];
    for (const c of cases) {
      const host = await changedHost(relay, "'0' enter", [c.change]);
      try {
        const follower = await lib.openPage(browser, followerUrl(server, relay, host.code));
        assert.equal(await lib.endedText(follower), "The program ended with status 0.", c.change);
        await lib.eventually(async () => assert.equal(await noticesOf(follower), c.told, c.change));
        assert.deepEqual(follower.errors, [], c.change);
        await follower.close();
      } finally {
        host.leave();
      }
    }
  }));
