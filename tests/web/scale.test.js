// The page on screens of other device-pixel ratios: at 2 and 1.5 the canvas's box, in CSS
// pixels, is the largest 4:3 box the viewport holds, whichever side of the viewport limits it.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const lib = require("./lib.js");

// Viewports in CSS pixels, and the 4:3 box each holds: one limited by its height, one by
// its width.
const viewports = [
  { width: 1000, height: 600, box: { width: 800, height: 600 } },
  { width: 640, height: 900, box: { width: 640, height: 480 } },
];

test("at device-pixel ratios 2 and 1.5 the canvas fills the viewport at 4:3", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    for (const ratio of [2, 1.5]) {
      for (const viewport of viewports) {
        await page.setViewport({ width: viewport.width, height: viewport.height, deviceScaleFactor: ratio });
        // The box, once the page has placed the picture for this viewport and ratio: within a
        // device pixel of the expected one (the page places it in whole device pixels).
        const box = await lib.until(
          page,
          ({ ratio, width, height }) => {
            if (window.devicePixelRatio !== ratio) return false;
            const screen = document.getElementById("screen");
            if (!screen.dataset.frames) return false;
            const r = screen.getBoundingClientRect();
            const near = (a, b) => Math.abs(a - b) <= 1 / ratio + 0.01;
            return near(r.width, width) && near(r.height, height)
              ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : false;
          },
          { ratio, ...viewport.box },
        ).catch(async (error) => {
          const r = await page.$eval("#screen", (e) => e.getBoundingClientRect().toJSON());
          throw new Error(`ratio ${ratio}, viewport ${viewport.width}x${viewport.height}: ` +
            `the canvas's box is ${r.width}x${r.height}, not ${viewport.box.width}x${viewport.box.height}` +
            ` (${error.message})`);
        });
        const what = `ratio ${ratio}, viewport ${viewport.width}x${viewport.height}`;
        assert.ok(box.left >= -0.01 && box.top >= -0.01, `${what}: the box starts inside`);
        assert.ok(box.right <= viewport.width + 0.01 && box.bottom <= viewport.height + 0.01,
          `${what}: the box ends inside`);
      }
    }
  }));
