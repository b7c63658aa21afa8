// kormivex in the page: the round's border and the players' start pixels in each graphics mode,
// a player steered into a wall and its label in its colour, and Ctrl+Break ending the game with
// status 255. The settings are the shipped ones with the mode changed, given to the page
// through its settings-upload input.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const lib = require("./lib.js");

const white = 0xffffff;
const black = 0x000000;
const green = 0x00aa00;
const cyan = 0x00aaaa;
const text = { width: 640, height: 400 };

// Each mode's picture and where players 1 and 2 start.
const modes = {
  ega: { width: 640, height: 350, p1: [80, 324], p2: [512, 325] },
  vga: { width: 640, height: 480, p1: [80, 444], p2: [512, 445] },
  800: { width: 800, height: 600, p1: [100, 555], p2: [640, 556] },
};

const shipped = fs.readFileSync(path.join(__dirname, "../../data/kormivex.cfg"), "latin1");

async function uploadSettings(page, server, mode) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "kx-cfg-")), "kormivex.cfg");
  fs.writeFileSync(file, Buffer.from(shipped.replace(/^vga/, mode), "latin1"));
  await page.goto(server.url);
  const input = await page.waitForSelector("#start:not([hidden]) #settings-upload");
  await input.uploadFile(file);
  await page.waitForFunction(() =>
    document.getElementById("settings-message").textContent.startsWith("The settings are now"),
  );
}

// Starts the game, answers its question with `players` and waits for the round's border.
async function startRound(page, server, players, mode) {
  await page.goto(server.url + "index.html?run=kormivex");
  // The question ("Quantos jogadores ...") on row 4 of the text screen, after the timing.
  await lib.untilPicture(page, text, { x: 0, y: 64, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await page.click("#screen");
  await page.keyboard.press(String(players));
  await page.keyboard.press("Enter");
  const m = modes[mode];
  await lib.untilPicture(page, m, { x: 4, y: 4, width: 1, height: 1 }, (p) => p[0] === 0xffffff);
}

const at = async (page, x, y) => (await lib.pixelsIn(page, x, y, 1, 1))[0];

for (const mode of Object.keys(modes)) {
  test(`kormivex, mode ${mode}: the border and the start pixels; Ctrl+Break ends it`, () =>
    lib.withBrowser({}, async ({ server, browser }) => {
      const page = await lib.openPage(browser, server.url);
      await uploadSettings(page, server, mode);
      await startRound(page, server, 2, mode);
      const { width: w, height: h, p1, p2 } = modes[mode];
      const bottom = h - 19;
      const right = w - 4;
      const mid = w / 2;
      // The border in white: x=4 and x=width-4 from y=4 to height-19, y=4 and y=height-19
      // between them; black on either side.
      const border = [[4, 4], [4, h / 4], [4, h / 2], [4, bottom], [right, 4], [right, h / 3],
        [right, bottom], [mid, 4], [w - 40, 4], [mid, bottom], [w / 6, bottom]];
      const beside = [[3, h / 2], [5, h / 2], [right - 1, h / 2], [right + 1, h / 2], [mid, 3],
        [mid, 5], [mid, bottom - 1], [mid, bottom + 1]];
      // The round is drawn as it is set up: the border first, then the players.
      await lib.eventually(async () => {
        for (const [x, y] of border)
          assert.equal(await at(page, x, Math.floor(y)), white, `border at (${x},${y})`);
        for (const [x, y] of beside)
          assert.equal(await at(page, x, Math.floor(y)), black, `beside the border at (${x},${y})`);
        // Both ride up from their start: the start pixel is theirs, the one below never is.
        assert.equal(await at(page, p1[0], p1[1]), green, "player 1's start");
        assert.equal(await at(page, p1[0], p1[1] + 1), black, "below player 1's start");
        assert.equal(await at(page, p2[0], p2[1]), cyan, "player 2's start");
        assert.equal(await at(page, p2[0], p2[1] + 1), black, "below player 2's start");
      });
      // The picture keeps the monitor's 4:3 shape in the page, whatever the mode's pixels.
      const box = await page.$eval("#screen", (e) => e.getBoundingClientRect().toJSON());
      assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `shown at ${box.width}x${box.height}`);
      await lib.breakAndExpect255(page);
    }));
}

test("kormivex: a player steered into a wall is out, labelled in its colour", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, "about:blank");
    await startRound(page, server, 3, "vga");
    // Player 1 turns left (a) into the wall at x=4; "1 RIP" appears in green at (139,463),
    // under the border, and nothing else there; the two others ride on.
    await page.keyboard.press("KeyA");
    await lib.untilPicture(page, modes.vga, { x: 139, y: 463, width: 40, height: 14 }, (p) =>
      p.filter((c) => c === 0x00aa00).length >= 40 &&
      p.every((c) => c === 0x00aa00 || c === 0),
    );
    assert.equal(await page.$eval("#ended", (e) => e.hidden), true);
    await lib.breakAndExpect255(page);
  }));

test("kormivex: game pads steer a player each, in the order they came, with the player's keys", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, "about:blank", lib.fakePads);
    await startRound(page, server, 3, "vga");
    // The first pad steers player 1 (its keys letters), the second player 2 (the arrows).
    await page.evaluate(() => [kxFakePads.connect(), kxFakePads.connect()]);
    // Player 2 starts at x=512 riding up: the stick turns it right, and only right.
    await page.evaluate(() => kxFakePads.stick(1, 0.9, 0.1));
    await lib.untilPicture(page, modes.vga, { x: 522, y: 5, width: 100, height: 455 }, (p) =>
      p.includes(0x00aaaa));
    // The first pad's d-pad left takes player 1 (from x=80) to the wall at x=4, where it is out:
    // "1 RIP" in green, as its key a does.
    await lib.padPress(page, 0, 14);
    await lib.untilPicture(page, modes.vga, { x: 5, y: 5, width: 1, height: 455 }, (p) =>
      p.includes(0x00aa00));
    await lib.untilPicture(page, modes.vga, { x: 139, y: 463, width: 40, height: 14 }, (p) =>
      p.filter((c) => c === 0x00aa00).length >= 40 &&
      p.every((c) => c === 0x00aa00 || c === 0),
    );
    await lib.breakAndExpect255(page);
  }));
