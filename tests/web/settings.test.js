// The page's settings controls: an upload that is no settings file as kxcfg writes one asks
// first, saying what is wrong, and changes nothing unless accepted; "Restore the shipped
// settings" asks first and brings them back; the download says what it is for. And a touch
// screen with no hovering pointer (a phone) is told a program needs a keyboard.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const puppeteer = require("puppeteer-core");
const lib = require("./lib.js");

const shipped = fs.readFileSync(path.join(__dirname, "../../data/kormivex.cfg"));
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-settings-"));

// Answers the next dialog with `accept`, and gives its message; fails when none comes.
function answerNextDialog(page, accept) {
  return new Promise((resolve, reject) => {
    const none = setTimeout(() => reject(new Error("the page asked nothing")), lib.patience);
    page.once("dialog", async (dialog) => {
      clearTimeout(none);
      const message = dialog.message();
      await (accept ? dialog.accept() : dialog.dismiss());
      resolve(message);
    });
  });
}

async function startPage(browser, server) {
  const page = await lib.openPage(browser, server.url);
  await page.waitForSelector("#start:not([hidden]) #settings-download[href^='data:']");
  return page;
}

// Uploads `bytes` as `name`; gives the settings message it ends with.
async function upload(page, name, bytes) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  await page.$eval("#settings-message", (e) => (e.textContent = ""));
  await (await page.$("#settings-upload")).uploadFile(file);
  await page.waitForFunction(() => document.getElementById("settings-message").textContent);
  return page.$eval("#settings-message", (e) => e.textContent);
}

test("the page: a file kxcfg would not write asks first, saying what is wrong", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await startPage(browser, server);
    // 2,000 random bytes: refused when the question is declined, kept when it is accepted.
    const random = Buffer.from(Array.from({ length: 2000 }, (_, i) => (i * 7919 + 13) % 251));
    const asked = answerNextDialog(page, false);
    const declined = await upload(page, "noise.bin", random);
    assert.match(declined, /^noise\.bin .+\. The settings are unchanged\.$/);
    assert.match(await asked, /^noise\.bin is not a settings file as kxcfg writes one: it .+\. .*Replace the settings with it all the same\?$/);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), shipped);

    const cut = shipped.subarray(0, 14);
    const askedCut = answerNextDialog(page, true);
    assert.equal(await upload(page, "cut.cfg", cut), "The settings are now cut.cfg (14 bytes).");
    assert.match(await askedCut, /: it has only 4 of the 17 lines kxcfg writes\./);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), cut);

    // A file as kxcfg writes it replaces the settings without a question.
    let questions = 0;
    page.on("dialog", (dialog) => {
      ++questions;
      dialog.dismiss();
    });
    const ega = Buffer.concat([Buffer.from("ega"), shipped.subarray(3)]);
    assert.equal(await upload(page, "ega.cfg", ega), "The settings are now ega.cfg (53 bytes).");
    assert.equal(questions, 0);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), ega);
  }));

test("the page: restoring the shipped settings asks first, and is kept", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await startPage(browser, server);
    const own = Buffer.concat([Buffer.from("800"), shipped.subarray(3)]);
    await upload(page, "own.cfg", own);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), own);
    assert.equal(
      await page.$eval("#settings-restore", (e) => e.textContent),
      "Restore the shipped settings",
    );

    const declined = answerNextDialog(page, false);
    await page.click("#settings-restore");
    assert.match(await declined, /^Replace the settings kept in this browser with the shipped ones/);
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), own);

    const accepted = answerNextDialog(page, true);
    await page.click("#settings-restore");
    await accepted;
    await page.waitForFunction(
      () => document.getElementById("settings-message").textContent ===
        "The settings are the shipped ones again.",
    );
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), shipped);
    await page.reload();
    await page.waitForSelector("#start:not([hidden]) #settings-download[href^='data:']");
    assert.deepEqual(Buffer.from(await lib.downloadedSettings(page)), shipped);

    const text = await page.$eval("#settings", (e) => e.textContent.replace(/\s+/g, " "));
    assert.match(text, /The download is the file itself, to use with kxcfg and the game on a PC, or to upload into another browser\./);
  }));

test("the page: a phone opening a program is told that a keyboard is needed", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const desktop = await lib.openPage(browser, server.url + "index.html?run=kxcfg");
    await desktop.waitForSelector("#stage:not([hidden])");
    assert.equal(await desktop.$eval("#no-keyboard", (e) => e.hidden), true);

    const phone = await browser.newPage();
    phone.setDefaultTimeout(lib.patience);
    await phone.emulate(puppeteer.KnownDevices["iPhone 13"]);
    await phone.goto(server.url + "index.html?run=kxcfg");
    await phone.waitForSelector("#no-keyboard:not([hidden])");
    const notice = await phone.$eval("#no-keyboard", (e) => e.textContent.replace(/\s+/g, " "));
    assert.match(notice, /played on a keyboard/);
    assert.match(notice, /connect a keyboard to play/);
  }));
