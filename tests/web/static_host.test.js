// The site from a plain static server that sends no isolation headers: the page's service
// worker isolates it (one reload) and the program runs. Where it cannot be isolated, or is
// opened as a file, the page says so and offers nothing that cannot work.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { test } = require("node:test");
const { pathToFileURL } = require("node:url");
const lib = require("./lib.js");

test("the site runs from a static server without the isolation headers", () =>
  lib.withBrowser({ plain: true }, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    // The menu's prompt on row 16 of the text screen, once the worker has reloaded the page.
    await lib.untilPicture(page, { width: 640, height: 400 },
      { x: 0, y: 256, width: 144, height: 16 }, (p) => p.includes(0xaaaaaa));
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    assert.equal(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)), true);
    assert.equal(await page.$eval("#no-threads", (e) => e.hidden), true);
  }));

test("where the page cannot be isolated, it says so instead of a blank canvas", () =>
  lib.withBrowser({ plain: true }, async ({ server, browser }) => {
    const page = await browser.newPage();
    page.setDefaultTimeout(lib.patience);
    // A browser whose service workers never see the page's requests: no headers, no isolation.
    await page.setBypassServiceWorker(true);
    await page.goto(server.url + "index.html?run=kxcfg");
    await page.waitForSelector("#no-threads:not([hidden])");
    assert.match(await page.$eval("#no-threads", (e) => e.textContent), /cannot run the programs/);
    assert.equal(await page.evaluate(() => crossOriginIsolated), false);
    assert.equal(await page.$eval("#stage", (e) => e.hidden), true);
    // The start page's program names lead nowhere here: no links.
    assert.deepEqual(await page.$$eval("#start .programs a[href]", (links) => links.map((a) => a.id)), []);
  }));

test("opened as a file, the page says it must be served and shows no dead controls", async () => {
  const { browser, close } = await lib.launch();
  try {
    for (const query of ["", "?run=kxcfg"]) {
      const file = pathToFileURL(path.resolve(lib.site, "index.html")).href;
      const page = await lib.openPage(browser, file + query);
      await page.waitForSelector("#not-served:not([hidden])");
      assert.match(await page.$eval("#not-served", (e) => e.textContent), /must be served/);
      assert.equal(await page.$eval("#start", (e) => e.hidden), false, "the start page shows");
      const controls = await page.$$eval("a[href], input, button", (elements) =>
        elements.filter((e) => e.getClientRects().length > 0).map((e) => e.outerHTML));
      assert.deepEqual(controls, [], query);
      assert.equal(await page.$eval("#stage", (e) => e.hidden), true);
      assert.deepEqual(page.errors, [], query);
    }
  } finally {
    await close();
  }
});
