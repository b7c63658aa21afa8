// Network play end to end on three machines at once, through a real kxrelay on 127.0.0.1: the
// window hosts (kormivex --host under an X server of the test's own, real key events through
// xdotool, its picture read from screenshots), a page of the site follows it and a pad page
// steers player 3 by taps. The pad's tap turns player 3's line in the host's window, and at the
// round's end the follower page shows the window's picture, pixel for pixel, with no notice.
"use strict";

const assert = require("node:assert/strict");
const { execFile, spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const { promisify } = require("node:util");
const lib = require("./lib.js");
const { build, withRelay } = require("./relay.js");

const run = promisify(execFile);
const text = { width: 640, height: 400 };
const vga = { width: 640, height: 480 };
const settings = path.resolve(__dirname, "../../data/kormivex.cfg");
const pollMs = 100;

// An X server of its own on a display number it picks itself (-displayfd), 1600x1200 so that
// the window opens at twice the picture. Resolves to { display, stop }.
function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
    "-noreset"], { stdio: ["ignore", "pipe", "pipe"] });
  let errors = "";
  xvfb.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    let seen = "";
    xvfb.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = seen.match(/^(\d+)\n/);
      if (match) resolve({ display: `:${match[1]}`, stop: () => xvfb.kill() });
    });
    xvfb.on("error", reject);
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended with status ${code}: ${errors}`)));
  });
}

// Polls `look` (async; a falsy value: not yet) until it gives something, and gives that; past
// the patience, fails saying `what`.
async function poll(what, look) {
  const deadline = Date.now() + lib.patience;
  for (;;) {
    const seen = await look();
    if (seen) return seen;
    if (Date.now() > deadline) throw new Error(`waited in vain for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, pollMs));
  }
}

// kormivex hosting at the relay in a folder of its own, with the shipped settings, on
// `display`. Resolves, once its window shows the room's code, to { code, keys, shot, ended,
// stderr, stop }: `keys(...)` sends the window real key events, `shot()` screenshots it,
// `ended` resolves to its status.
async function hostWindow(display, relay, folder) {
  fs.copyFileSync(settings, path.join(folder, "kormivex.cfg"));
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  delete env.SDL_VIDEODRIVER;
  const x = (program, ...args) => run(program, args, { env, encoding: "buffer", maxBuffer: 64 << 20 });
  const host = spawn(path.join(build, "kormivex"), ["--integer-scaling", "--host", relay.url],
    { cwd: folder, env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  let status = null;
  host.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => host.on("exit", (code) => resolve((status = code))));
  const alive = () => {
    if (status !== null) throw new Error(`kormivex ended with status ${status}: ${stderr}`);
  };
  const join = await poll("the --join line", () => {
    alive();
    return stderr.match(/^kormivex: hosting; others join with --join (ws:\/\/\S+)$/m)?.[1];
  });
  assert.ok(join.startsWith(`${relay.url}/`), join);
  const code = join.slice(relay.url.length + 1);
  const window = await poll("the host's window", async () => {
    alive();
    const found = await x("xdotool", "search", "--onlyvisible", "--name", `^kormivex - room ${code}`)
      .catch(() => ({ stdout: "" }));
    return String(found.stdout).split("\n")[0];
  });
  const geometry = String((await x("xdotool", "getwindowgeometry", "--shell", window)).stdout);
  const width = Number(geometry.match(/^WIDTH=(\d+)$/m)[1]);
  const height = Number(geometry.match(/^HEIGHT=(\d+)$/m)[1]);
  const keys = async (...names) => {
    await x("xdotool", "windowfocus", "--sync", window);
    await x("xdotool", "key", "--delay", "40", ...names);
  };
  const shot = async () => {
    alive();
    const { stdout } = await x("import", "-window", window, "-depth", "8", "rgb:-");
    assert.equal(stdout.length, width * height * 3, "a screenshot of the window's size");
    return { width, height, rgb: stdout };
  };
  return { code, keys, shot, ended, stderr: () => stderr, stop: () => host.kill() };
}

// The screenshot's picture at the program's coordinates, as 0xRRGGBB numbers row by row: with
// --integer-scaling the window shows each picture row a whole number of times, the largest at
// which the monitor's 4:3 shape fits, the columns filling that shape's width (PlacePicture),
// centred, each window pixel the picture's pixel under its centre; the window pixel nearest the
// centre of each of the picture's is read.
function windowPicture(shot, { width, height }) {
  const shapeHeight = (width * 3) / 4;
  const rows = Math.max(1, Math.min(Math.floor(shot.height / height),
    Math.floor((shot.width * shapeHeight) / (width * height))));
  const shownHeight = height * rows;
  const shownWidth = Math.max(width,
    Math.floor((2 * width * shownHeight + shapeHeight) / (2 * shapeHeight)));
  const left = (shot.width - shownWidth) >> 1;
  const top = (shot.height - shownHeight) >> 1;
  const pixels = [];
  for (let y = 0; y < height; ++y) {
    const row = top + Math.floor(((2 * y + 1) * shownHeight) / (2 * height));
    for (let x = 0; x < width; ++x) {
      const i = (row * shot.width + left + Math.floor(((2 * x + 1) * shownWidth) / (2 * width))) * 3;
      pixels.push((shot.rgb[i] << 16) | (shot.rgb[i + 1] << 8) | shot.rgb[i + 2]);
    }
  }
  return pixels;
}

// The pixels of `rect` in a picture of `size` read by windowPicture.
function within(pixels, size, rect) {
  const out = [];
  for (let y = rect.y; y < rect.y + rect.height; ++y)
    out.push(...pixels.slice(y * size.width + rect.x, y * size.width + rect.x + rect.width));
  return out;
}

// Screenshots the host's window until its picture, read as `size`, passes `check`.
const untilWindow = (host, what, size, check) =>
  poll(what, async () => check(windowPicture(await host.shot(), size)));

const textOnRow = (row) => (p) => within(p, text, { x: 0, y: row * 16, width: 640, height: 16 }).includes(0xaaaaaa);
const showsBorder = (p) => p[4 * 640 + 4] === 0xffffff;
// How many columns of the playing field hold a pixel of `colour`: 1 for a line that rode
// straight up, more once it turned.
const field = { x: 4, y: 5, width: 632, height: 455 };
const columnsOf = (pixels, colour) =>
  new Set(within(pixels, vga, field).map((c, i) => (c === colour ? i % field.width : -1))).size - 1;

test("a window hosts, a page follows it and a pad page steers player 3 by taps", async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-window-host-"));
  const xServer = await startDisplay();
  let host = null;
  try {
    await withRelay(async ({ server, browser, relay }) => {
      host = await hostWindow(xServer.display, relay, folder);
      const { code } = host;
      // The follower, first in the room, takes player 2; the pad then player 3.
      const follower = await lib.openPage(browser,
        `${server.url}index.html?run=kormivex&join=${code}&relay=${encodeURIComponent(relay.url)}`);
      await lib.until(follower, () => document.getElementById("network").dataset.player === "2");
      // The pad in a browser of its own, so that both pages are in front and draw.
      await lib.withOtherBrowser(async (padBrowser) => {
        const pad = await padBrowser.newPage();
        pad.setDefaultTimeout(lib.patience);
        await pad.setViewport({ width: 400, height: 800, isMobile: true, hasTouch: true });
        await pad.goto(`${server.url}index.html?pad=${code}&relay=${encodeURIComponent(relay.url)}`);
        await pad.waitForFunction(() => document.getElementById("pad-player").textContent === "Player 3");

        await untilWindow(host, "the question for the number of players", text, textOnRow(4));
        await host.keys("3", "Return");
        await untilWindow(host, "the round's border", vga, showsBorder);
        // Player 3 (red) turns right at the pad's tap; the others ride on until the round ends.
        await pad.tap("#pad-right");
        await untilWindow(host, "player 3's line turned", vga, (p) => columnsOf(p, 0xaa0000) >= 10);
      });

      // The results, in the window and then on the follower page.
      const results = (p) => !showsBorder(p) && textOnRow(0)(p);
      await untilWindow(host, "the window's results", text, results);
      await lib.untilPicture(follower, text, { x: 0, y: 0, width: 640, height: 16 }, (p) => p.includes(0xaaaaaa));
      // The same picture, read until both show the text cursor alike (it blinks in each).
      await lib.eventually(async () => {
        const hosts = windowPicture(await host.shot(), text);
        const followers = await lib.pixelsIn(follower, 0, 0, text.width, text.height);
        const differ = hosts.filter((p, i) => p !== followers[i]).length;
        assert.equal(differ, 0, "pixels where the follower page is not the host's window");
      });
      assert.equal(await follower.$eval("#network-notices", (e) => (e.hidden ? "" : e.textContent)), "");
      assert.deepEqual(follower.errors, []);

      // Ctrl+Break in the window ends the host's game and, through the stream, the follower's.
      await host.keys("ctrl+Pause");
      assert.equal(await host.ended, 255, host.stderr());
      assert.equal(await lib.endedText(follower), "The program ended with status 255.");
    });
  } finally {
    if (host) host.stop();
    xServer.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
