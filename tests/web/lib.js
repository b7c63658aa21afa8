// What the browser tests share: the site served on a free port of 127.0.0.1, Debian's Chromium
// driven by puppeteer-core, real key events, and the canvas's pixels read at the program's own
// coordinates through the page's scale. Every wait is on what the page shows, never a fixed
// sleep; the waits are generous, for a loaded two-core machine.
"use strict";

const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "../..");
const site = process.env.KX_SITE || path.join(root, "build-web/site");
const browserPath = process.env.KX_CHROMIUM || "/usr/bin/chromium";
const patience = 120000;  // ms: how long any wait on the page may take

// Serves the site (or another `folder`, the same way); `plain` sends none of the isolation
// headers, `tls` ({ cert, key }: PEM files) serves https. Resolves to { url, stop }.
function serve({ plain = false, tls = null, folder = site } = {}) {
  const args = [path.join(root, "scripts/serve-site.py"), folder, "0"];
  if (plain) args.push("--plain");
  if (tls) args.push("--cert", tls.cert, "--key", tls.key);
  const server = spawn("python3", args, { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let seen = "";
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = seen.match(/https?:\/\/127\.0\.0\.1:\d+\//);
      if (match) resolve({ url: match[0], stop: () => server.kill() });
    });
    server.on("exit", (code) => reject(new Error(`the server ended with status ${code}`)));
  });
}

// A fresh browser with a profile of its own (so its storage starts empty). With `siteData`
// false its cookie setting blocks every site's data, as a user can set it: sessionStorage and
// IndexedDB refuse the page. `browserArgs` are more of Chromium's switches.
async function launch({ siteData = true, browserArgs = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kx-chromium-"));
  if (!siteData) {
    fs.mkdirSync(path.join(profile, "Default"));
    const block = 2;  // the content setting's value for "blocked"
    fs.writeFileSync(path.join(profile, "Default/Preferences"),
      JSON.stringify({ profile: { default_content_setting_values: { cookies: block } } }));
  }
  const args = ["--window-size=1280,1024", "--disable-gpu", "--mute-audio", ...browserArgs];
  // Chromium's sandbox cannot start as root; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width: 1280, height: 1024 },
    protocolTimeout: patience * 2,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Runs `use({ server, browser })` with the site served and a fresh browser (see `serve` and
// `launch` for `options`), and stops both however it ends.
async function withBrowser(options, use) {
  const server = await serve(options);
  try {
    const { browser, close } = await launch(options);
    try {
      return await use({ server, browser });
    } finally {
      await close();
    }
  } finally {
    server.stop();
  }
}

// A new page at `url`; each uncaught error of its scripts is logged and kept in page.errors.
// `beforeScripts`, if given, runs in the page before any script of its own.
async function openPage(browser, url, beforeScripts) {
  const page = await browser.newPage();
  page.setDefaultTimeout(patience);
  page.errors = [];
  page.on("pageerror", (error) => {
    console.error("page error:", error.message);
    page.errors.push(error.message);
  });
  if (beforeScripts) await page.evaluateOnNewDocument(beforeScripts);
  await page.goto(url);
  return page;
}

// Waits until `check` (run in the page, given `arg`) returns a truthy value, and gives it.
async function until(page, check, arg) {
  try {
    const handle = await page.waitForFunction(check, { timeout: patience, polling: 50 }, arg);
    return handle.jsonValue();
  } catch (error) {
    error.message += ` (the page then: ${await pageState(page)})`;
    throw error;
  }
}

// What the page shows, for a failure's message: its address, the canvas's picture, the notices.
function pageState(page) {
  return page
    .evaluate(() =>
      JSON.stringify({
        url: location.href,
        isolated: crossOriginIsolated,
        screen: { ...document.getElementById("screen").dataset },
        ended: document.getElementById("ended").hidden ? null : document.getElementById("ended").textContent,
        noThreads: !document.getElementById("no-threads").hidden,
      }),
    )
    .catch((error) => `unreadable: ${error.message}`);
}

// Runs `check` (which throws while what it expects is not shown yet) until it passes; past the
// patience, its last failure is the test's.
async function eventually(check) {
  const start = Date.now();
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() - start > patience) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// In the page: the picture's pixels in a rectangle of the program's coordinates, as 0xRRGGBB
// numbers, read through the canvas's whole factors (each pixel of the program is scaleX x
// scaleY canvas pixels; the middle one is read).
function pixelsIn(page, x, y, width, height) {
  return page.evaluate(
    ({ x, y, width, height }) => {
      const screen = document.getElementById("screen");
      const sx = Number(screen.dataset.scaleX || 1);
      const sy = Number(screen.dataset.scaleY || 1);
      const data = screen.getContext("2d").getImageData(x * sx, y * sy, width * sx, height * sy).data;
      const rowLength = width * sx * 4;
      const out = [];
      for (let row = 0; row < height; ++row)
        for (let column = 0; column < width; ++column) {
          const i = (row * sy + (sy >> 1)) * rowLength + (column * sx + (sx >> 1)) * 4;
          out.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        }
      return out;
    },
    { x, y, width, height },
  );
}

// Waits until the picture is `width` x `height` and `check(pixels)` holds for the rectangle;
// `check` runs in the page on the same pixels `pixelsIn` reads.
function untilPicture(page, { width, height }, rect, check) {
  return until(
    page,
    ({ width, height, rect, check }) => {
      const screen = document.getElementById("screen");
      if (Number(screen.dataset.pictureWidth) !== width) return false;
      if (Number(screen.dataset.pictureHeight) !== height) return false;
      const sx = Number(screen.dataset.scaleX || 1);
      const sy = Number(screen.dataset.scaleY || 1);
      const data = screen
        .getContext("2d")
        .getImageData(rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy).data;
      const rowLength = rect.width * sx * 4;
      const pixels = [];
      for (let row = 0; row < rect.height; ++row)
        for (let column = 0; column < rect.width; ++column) {
          const i = (row * sy + (sy >> 1)) * rowLength + (column * sx + (sx >> 1)) * 4;
          pixels.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        }
      return new Function("pixels", `return (${check})(pixels);`)(pixels);
    },
    { width, height, rect, check: check.toString() },
  );
}

const count = (pixels, colour) => pixels.filter((p) => p === colour).length;

// The settings file's bytes as the page's download link gives them.
function downloadedSettings(page) {
  return page.evaluate(async () => {
    const link = document.getElementById("settings-download");
    const response = await fetch(link.href);
    return Array.from(new Uint8Array(await response.arrayBuffer()));
  });
}

// The text of the ended notice, once it shows.
async function endedText(page) {
  await page.waitForSelector("#ended:not([hidden])", { timeout: patience });
  return page.$eval("#ended-status", (e) => e.textContent);
}

// The bytes zbarimg reads in the PNG of a data: URL, as they stand (no charset guessed), or
// why none.
function zbarRead(pngUrl) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-qr-"));
  try {
    const file = path.join(folder, "code.png");
    fs.writeFileSync(file, Buffer.from(pngUrl.replace(/^data:image\/png;base64,/, ""), "base64"));
    const zbar = spawnSync("zbarimg", ["--quiet", "--raw", "--nodbus", "-Sbinary", file]);
    if (zbar.error) throw zbar.error;
    return zbar.status === 0 ? zbar.stdout : `no code read (zbarimg's status ${zbar.status})`;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Ctrl+Break in the page; the program ends with status 255.
async function breakAndExpect255(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("Pause");
  await page.keyboard.up("Control");
  assert.equal(await endedText(page), "The program ended with status 255.");
}

// Runs `use(browser)` with a browser of its own, whose page draws while the first browser's
// does too (a page behind another tab of its browser draws no frames).
async function withOtherBrowser(use) {
  const { browser, close } = await launch();
  try {
    return await use(browser);
  } finally {
    await close();
  }
}

// Game pads made up in the page, for openPage's `beforeScripts`: the Gamepad API's
// navigator.getGamepads gives them, in the browser's standard layout. In the page,
// kxFakePads.connect() adds one, tells the page as the browser does (a gamepadconnected event)
// and gives its index; press(index, button) holds a button until
// the page has looked at the pads twice, and holding() tells whether any is still held;
// stick(index, x, y) puts the left stick at (x, y), each -1..1.
function fakePads() {
  const pads = [];
  const held = [];
  let looks = 0;
  navigator.getGamepads = () => {
    ++looks;
    for (let i = held.length - 1; i >= 0; --i)
      if (looks > held[i].until) {
        Object.assign(held[i].button, { pressed: false, value: 0 });
        held.splice(i, 1);
      }
    return pads.slice();
  };
  window.kxFakePads = {
    connect() {
      const index = pads.length;
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
      const pad = { id: "a test's pad", index, connected: true, mapping: "standard", timestamp: 0,
        axes: [0, 0, 0, 0], buttons };
      pads.push(pad);
      const event = new Event("gamepadconnected");
      Object.defineProperty(event, "gamepad", { value: pad });
      window.dispatchEvent(event);
      return index;
    },
    press(index, number) {
      const button = pads[index].buttons[number];
      Object.assign(button, { pressed: true, value: 1 });
      held.push({ button, until: looks + 2 });
    },
    holding: () => held.length > 0,
    stick(index, x, y) {
      pads[index].axes[0] = x;
      pads[index].axes[1] = y;
    },
  };
}

// In the page made with fakePads: presses pad `index`'s button `number` (the standard layout's:
// 12 up, 15 right, 13 down, 14 left, 0 A, 9 Start) and waits until the page has seen it.
async function padPress(page, index, number) {
  await page.evaluate((index, number) => kxFakePads.press(index, number), index, number);
  await until(page, () => !kxFakePads.holding());
}

module.exports = {
  serve, launch, withBrowser, openPage, until, eventually, untilPicture, pixelsIn, count, downloadedSettings,
  endedText, zbarRead, fakePads, padPress, breakAndExpect255, withOtherBrowser,
  patience, site,
};
