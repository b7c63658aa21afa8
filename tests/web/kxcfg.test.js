// kxcfg in the page on a first visit (the shipped settings): real keys through the menu, a
// capital and an arrow at the key prompts, 0 to save; the file from settings-download has the
// bytes the editor wrote, and a reload keeps them.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const lib = require("./lib.js");

const grey = 0xaaaaaa;
const text = { width: 640, height: 400 };
// The menu's prompt "Escolha (1-5,9,0):" is on row 16; an answer is echoed in the cell at
// column 18 (its glyph rows only: the cursor blinks below them).
const prompt = { x: 0, y: 256, width: 144, height: 16 };
const answerCell = { x: 144, y: 256, width: 8, height: 12 };

const promptShown = (page) => lib.untilPicture(page, text, prompt, (p) => p.includes(0xaaaaaa));
const answerEchoed = (page) =>
  lib.untilPicture(page, text, answerCell, (p) => p.includes(0xaaaaaa));
const menuAgain = async (page) => {
  await promptShown(page);
  await lib.untilPicture(page, text, answerCell, (p) => !p.includes(0xaaaaaa));
};

// Types the menu answer, sees it echoed, then the keys of the screen it opens, and waits for
// the menu to come back. (Keys typed faster than the program takes them would fill the 15-key
// buffer, and the BIOS drops what does not fit.)
async function answer(page, digit, keys) {
  await page.keyboard.press(digit);
  await answerEchoed(page);
  await page.keyboard.press("Enter");
  for (const key of keys) await key(page);
  await menuAgain(page);
}
const press = (key) => (page) => page.keyboard.press(key);
const shifted = (key) => async (page) => {
  await page.keyboard.down("Shift");
  await page.keyboard.press(key);
  await page.keyboard.up("Shift");
};

test("kxcfg: keys through the menu are saved, downloaded and kept across a reload", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    await promptShown(page);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    await page.click("#screen");  // the canvas takes the keyboard on a click
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    assert.equal(lib.count(await lib.pixelsIn(page, 144, 256, 8, 12), grey), 0);

    // Player 1: Up is a capital W; Right takes the arrow's first byte (0) and Down its second
    // (72), as the program reads a key at each prompt; Left is a.
    await answer(page, "1", [shifted("KeyW"), press("ArrowUp"), press("KeyA")]);
    // Graphics mode 1 (ega).
    await answer(page, "5", [press("1"), press("Enter")]);
    // Save and leave.
    await page.keyboard.press("0");
    await answerEchoed(page);
    await page.keyboard.press("Enter");
    assert.equal(await lib.endedText(page), "The program ended with status 0.");

    const shipped = fs.readFileSync(path.join(__dirname, "../../data/kormivex.cfg"));
    const expected = Buffer.from(shipped.toString("latin1")
      .replace(/^vga\r\nw\r\nd\r\ns\r\na\r\n/, "ega\r\nW\r\n\0\r\nH\r\na\r\n"), "latin1");
    assert.notDeepEqual(expected, shipped);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), expected);

    // The start page after a reload offers the same bytes, from the browser's storage.
    await page.goto(server.url + "index.html");
    await page.waitForSelector("#start:not([hidden]) #settings-download[href^='data:']");
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), expected);
  }));

test("kxcfg: a save the browser's storage refuses keeps the old settings and ends in an error", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    await promptShown(page);
    // From now on the browser refuses to store anything more, as it does with its quota full.
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = () => {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      };
    });
    await page.click("#screen");
    await answer(page, "1", [press("KeyQ"), press("KeyQ"), press("KeyQ"), press("KeyQ")]);
    await page.keyboard.press("0");
    await answerEchoed(page);
    await page.keyboard.press("Enter");
    const status = await lib.endedText(page);
    const report = await page.$eval("#report", (e) => e.textContent);
    assert.equal(status, "The program ended with status 101.", report);
    assert.equal(report, "Runtime error 101 at writing kormivex.cfg.\n");
    const shipped = fs.readFileSync(path.join(__dirname, "../../data/kormivex.cfg"));
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), shipped);
  }));

// Where the browser keeps no data for the site, each way it can refuse: its cookie setting
// blocks site data (sessionStorage and IndexedDB throw or fail), or IndexedDB alone fails.
const withoutStorage = [
  { what: "site data blocked", options: { siteData: false } },
  {
    what: "IndexedDB failing",
    options: {},
    beforeScripts: () => {
      IDBFactory.prototype.open = () => {
        throw new DOMException("The database is broken.", "UnknownError");
      };
    },
  },
];

test("kxcfg: where the browser keeps no data, the start page says so and a save lasts in memory", async () => {
  const shipped = fs.readFileSync(path.join(__dirname, "../../data/kormivex.cfg"));
  const visible = (page, id) => page.$eval("#" + id, (e) => e.getClientRects().length > 0);
  for (const { what, options, beforeScripts } of withoutStorage)
    await lib.withBrowser(options, async ({ server, browser }) => {
      const start = await lib.openPage(browser, server.url, beforeScripts);
      await start.waitForSelector("#start:not([hidden]) #settings-download[href^='data:']");
      assert.deepEqual(Buffer.from(await lib.downloadedSettings(start)), shipped, what);
      assert.match(await start.$eval("#settings-not-kept", (e) => e.textContent),
        /settings cannot be kept/, what);
      for (const id of ["settings-not-kept", "settings-in-memory", "run-kxcfg"])
        assert.equal(await visible(start, id), true, `${what}: #${id} shows`);
      // An upload would be lost as soon as a program starts: none is offered.
      assert.equal(await visible(start, "settings-upload"), false, what);
      assert.deepEqual(start.errors, [], what);

      const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg", beforeScripts);
      await promptShown(page);
      await page.click("#screen");
      await answer(page, "5", [press("1"), press("Enter")]);  // graphics mode 1 (ega)
      await page.keyboard.press("0");
      await answerEchoed(page);
      await page.keyboard.press("Enter");
      assert.equal(await lib.endedText(page), "The program ended with status 0.", what);
      const saved = Buffer.from(shipped.toString("latin1").replace(/^vga/, "ega"), "latin1");
      assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), saved, what);
      assert.equal(await visible(page, "settings-not-kept"), true, what);
      assert.deepEqual(page.errors, [], what);
    });
});

test("kxcfg: a first visit's start page offers the shipped settings", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url);
    await page.waitForSelector("#start:not([hidden]) #settings-download[href^='data:']");
    const shipped = fs.readFileSync(path.join(__dirname, "../../data/kormivex.cfg"));
    const bytes = Buffer.from(await lib.downloadedSettings(page));
    assert.equal(bytes.length, 53);
    assert.deepEqual(bytes, shipped);
    // Each is there to be clicked: the topmost element at its middle, nothing over it.
    for (const id of ["run-kormivex", "run-kxcfg", "settings-download", "settings-upload"]) {
      const onTop = await page.$eval("#" + id, (e) => {
        const box = e.getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        return box.width > 0 && box.height > 0 && e.contains(hit);
      });
      assert.ok(onTop, `#${id} shows on the start page, under nothing`);
    }

    // An upload of more than 64 KiB is refused and changes nothing; one of 64 KiB replaces it
    // (when its question, since it is no settings file as kxcfg writes one, is answered yes).
    page.on("dialog", (dialog) => dialog.accept());
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-upload-"));
    const upload = async (size) => {
      const file = path.join(folder, `settings-${size}.cfg`);
      fs.writeFileSync(file, Buffer.alloc(size, 0x41));
      await page.$eval("#settings-message", (e) => (e.textContent = ""));
      await (await page.$("#settings-upload")).uploadFile(file);
      await page.waitForFunction(() => document.getElementById("settings-message").textContent);
      return page.$eval("#settings-message", (e) => e.textContent);
    };
    assert.match(await upload(64 * 1024 + 1), /at most 64 KiB/);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), shipped);
    assert.match(await upload(64 * 1024), /^The settings are now/);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), Buffer.alloc(65536, 0x41));
    await page.reload();
    await page.waitForSelector("#start:not([hidden]) #settings-download[href^='data:']");
    assert.equal((await lib.downloadedSettings(page)).length, 65536);
  }));

test("kxcfg: Alt+Enter and the button switch full screen; the program keeps the keyboard", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    await promptShown(page);
    await page.click("#screen");
    await page.keyboard.down("Alt");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Alt");
    await lib.until(page, () => document.fullscreenElement?.id === "stage");
    await page.click("#fullscreen");
    await lib.until(page, () => document.fullscreenElement === null);
    // The keyboard is still the program's: its menu takes the answer 9 (leave).
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    await page.keyboard.press("9");
    await answerEchoed(page);
    await page.keyboard.press("Enter");
    assert.equal(await lib.endedText(page), "The program ended with status 0.");
  }));

test("kxcfg: a run-time error ends it with its report on the page", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    await promptShown(page);
    await page.click("#screen");
    // A menu answer that is no number.
    await page.keyboard.press("KeyX");
    await answerEchoed(page);
    await page.keyboard.press("Enter");
    assert.equal(await lib.endedText(page), "The program ended with status 106.");
    const report = await page.$eval("#report", (e) => (e.hidden ? "" : e.textContent));
    assert.match(report, /^Runtime error 106 at .+\.\n$/);
    // The restart button starts the program again.
    await Promise.all([page.waitForNavigation(), page.click("#restart")]);
    await promptShown(page);
    assert.equal(await page.$eval("#ended", (e) => e.hidden), true);
  }));
