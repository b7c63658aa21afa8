// How the page draws: a change draws only the parts of the canvas that changed, and what those
// parts leave on the canvas equals the same video memory drawn whole (a new place for the
// picture draws it whole); where nothing moves but the cursor, no animation frame runs, and
// the cursor's blinks alone are drawn.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const lib = require("./lib.js");

const text = { width: 640, height: 400 };
const vga = { width: 640, height: 480 };

// Before the page's scripts: each frame's cost (the page keeps it in kxFrameCosts, with the
// pixels it drew), and a count of the animation-frame callbacks run.
function countFrames() {
  window.kxFrameCosts = [];
  window.kxAnimationFrames = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      ++window.kxAnimationFrames;
      callback(time);
    });
}

// The canvas's pixels, kept in the page as kxKept.
const keepCanvas = (page) =>
  page.evaluate(() => {
    const screen = document.getElementById("screen");
    window.kxKept = {
      width: screen.width,
      height: screen.height,
      data: screen.getContext("2d").getImageData(0, 0, screen.width, screen.height).data,
    };
  });

// Where the canvas now differs from kxKept, in the picture's pixels: { sameSize, differing }
// (at most `limit` of them).
const differencesFromKept = (page, limit) =>
  page.evaluate((limit) => {
    const screen = document.getElementById("screen");
    const kept = window.kxKept;
    if (screen.width !== kept.width || screen.height !== kept.height) return { sameSize: false };
    const sx = Number(screen.dataset.scaleX);
    const sy = Number(screen.dataset.scaleY);
    const data = screen.getContext("2d").getImageData(0, 0, screen.width, screen.height).data;
    const differing = [];
    for (let i = 0; i < data.length && differing.length < limit; i += 4)
      if (data[i] !== kept.data[i] || data[i + 1] !== kept.data[i + 1] || data[i + 2] !== kept.data[i + 2]) {
        const at = i / 4;
        differing.push([Math.floor((at % screen.width) / sx), Math.floor(at / screen.width / sy)]);
      }
    return { sameSize: true, differing };
  }, limit);

// Gives the stage another size that keeps the canvas's whole factors: the picture is placed
// anew, so drawn whole, on a canvas of the same pixels; waits until it is.
async function placeAnew(page) {
  const framesBefore = await page.evaluate(() => window.kxFrameCosts.length);
  await page.setViewport({ width: 1300, height: 1000 });
  await lib.until(page, (before) => {
    const screen = document.getElementById("screen");
    return window.kxFrameCosts.slice(before).some((cost) => cost.pixels === screen.width * screen.height);
  }, framesBefore);
}

// A page of kormivex counting its frames (countFrames), once it asks for the player count.
async function atPlayerCount(browser, server) {
  const page = await lib.openPage(browser, server.url + "index.html?run=kormivex", countFrames);
  await lib.untilPicture(page, text, { x: 0, y: 64, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  return page;
}

test("a round drawn part by part leaves on the canvas what a whole drawing of its last picture gives", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await atPlayerCount(browser, server);
    await page.click("#screen");
    await page.keyboard.press("4");
    await page.keyboard.press("Enter");
    await lib.untilPicture(page, vga, { x: 4, y: 4, width: 1, height: 1 }, (p) => p[0] === 0xffffff);
    // A second of the round: four heads riding up, each frame drawing where they moved.
    const roundFrom = await page.evaluate(() => window.kxFrameCosts.length);
    await lib.until(page, (from) => window.kxFrameCosts.length >= from + 40, roundFrom);
    await lib.breakAndExpect255(page);
    const round = await page.evaluate((from) => window.kxFrameCosts.slice(from), roundFrom);
    const whole = 640 * 480 * (await page.$eval("#screen", (s) => s.dataset.scaleX * s.dataset.scaleY));
    const partial = round.filter((cost) => cost.height === 480 && cost.pixels < whole / 50);
    assert.ok(partial.length >= round.length - 2,
      `frames of the round drawing a fiftieth of the canvas or less: ${partial.length} of ${round.length}`);

    // The program has ended: its last picture stays, drawn in parts; drawn whole it is the same.
    await keepCanvas(page);
    await placeAnew(page);
    const { sameSize, differing } = await differencesFromKept(page, 20);
    assert.ok(sameSize, "the canvas keeps its size");
    assert.deepEqual(differing, [], "pixels (x, y) that differ from a whole drawing");
  }));

test("kxcfg's screens drawn part by part leave on the canvas what a whole drawing gives, but for the cursor", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg", countFrames);
    const prompt = { x: 0, y: 256, width: 144, height: 16 };
    await lib.untilPicture(page, text, prompt, (p) => p.includes(0xaaaaaa));
    await page.click("#screen");
    // Player 1's keys: a screen of its own, its four prompts answered, then the menu again.
    await page.keyboard.press("1");
    await page.keyboard.press("Enter");
    for (const key of ["KeyI", "KeyL", "KeyK", "KeyJ"]) await page.keyboard.press(key);
    await lib.untilPicture(page, text, prompt, (p) => p.includes(0xaaaaaa));
    await lib.untilPicture(page, text, { x: 144, y: 256, width: 8, height: 12 }, (p) =>
      !p.includes(0xaaaaaa));
    await lib.breakAndExpect255(page);

    await keepCanvas(page);
    await placeAnew(page);
    const { sameSize, differing } = await differencesFromKept(page, 100000);
    assert.ok(sameSize, "the canvas keeps its size");
    // The cursor may have blinked in between: its two rows in one cell, and nothing else.
    const cells = new Set(differing.map(([x, y]) => `${Math.floor(x / 8)},${Math.floor(y / 16)}`));
    assert.ok(cells.size <= 1, `cells that differ from a whole drawing: ${[...cells].join(" ")}`);
    for (const [x, y] of differing)
      assert.ok(y % 16 === 13 || y % 16 === 14, `pixel (${x}, ${y}) differs, not the cursor's`);
  }));

test("where only the cursor moves no animation frame runs, and the cursor's blinks are drawn", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await atPlayerCount(browser, server);
    // A second at the player count's prompt (the blink is 8 frames of 70 Hz: 114 ms).
    const before = await page.evaluate(() => ({
      callbacks: window.kxAnimationFrames,
      costs: window.kxFrameCosts.length,
      now: performance.now(),
    }));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const after = await page.evaluate((from) => ({
      callbacks: window.kxAnimationFrames,
      drawn: window.kxFrameCosts.slice(from),
      now: performance.now(),
    }), before.costs);
    const blinks = Math.ceil((after.now - before.now) / (8000 / 70.086));
    const callbacks = after.callbacks - before.callbacks;
    assert.ok(callbacks <= blinks, `${callbacks} animation frames in ${blinks} blinks' time`);
    assert.ok(after.drawn.length >= 4 && after.drawn.length <= blinks,
      `${after.drawn.length} drawings in ${blinks} blinks' time`);
    const cell = 8 * 16 * (await page.$eval("#screen", (s) => s.dataset.scaleX * s.dataset.scaleY));
    for (const drawing of after.drawn)
      assert.equal(drawing.pixels, cell, "each drawing is the cursor's cell alone");
  }));
