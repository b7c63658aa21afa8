// A room's QR code as the page draws it (KxRoomQr.draw, web/room-qr.js) into a canvas of a page
// of the site: the canvas's pixels, saved as a PNG, read back by zbar (zbarimg) to the very
// bytes of the text; the code crisp (every module a whole square of one colour, black or white)
// inside its white quiet zone of 4 modules.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const lib = require("./lib.js");

const quietModules = 4;
const texts = [
  "http://192.168.1.20:8080/index.html?pad=q2rtk7mxa4wz6bnc&relay=ws%3A%2F%2F192.168.1.20%3A7777",
  "https://kormivex.example/index.html?pad=abcdefgh234567zz&relay=wss%3A%2F%2Frelay.example.net",
  "Zimmer für vier Spieler ☺ — 1 2 3 4",
  "0123456789abcdefghijklmnopqrstuvwxyz".repeat(6).slice(0, 200),
];

// In the page: draws `text` into a new canvas `width` pixels wide and gives the module's
// pixels, the canvas's side, its PNG and whether each pixel is pure black or white and each
// module's square one colour.
function drawn(page, text, width) {
  return page.evaluate(
    async ({ text, width, quietModules }) => {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      document.body.appendChild(canvas);
      const modulePixels = await KxRoomQr.draw(canvas, text);
      const side = canvas.width;
      const data = canvas.getContext("2d").getImageData(0, 0, side, side).data;
      const colourAt = (x, y) => {
        const i = (y * side + x) * 4;
        if (data[i + 3] !== 255) return "transparent";
        const rgb = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        return rgb === 0 ? "black" : rgb === 0xffffff ? "white" : rgb.toString(16);
      };
      const faults = [];
      const modules = side / modulePixels;
      for (let my = 0; my < modules && faults.length < 5; ++my)
        for (let mx = 0; mx < modules && faults.length < 5; ++mx) {
          const colour = colourAt(mx * modulePixels, my * modulePixels);
          const quiet = Math.min(mx, my, modules - 1 - mx, modules - 1 - my) < quietModules;
          if (colour !== "black" && colour !== "white") faults.push(`module ${mx},${my} is ${colour}`);
          if (quiet && colour !== "white") faults.push(`quiet zone's module ${mx},${my} is ${colour}`);
          for (let y = 0; y < modulePixels; ++y)
            for (let x = 0; x < modulePixels; ++x)
              if (colourAt(mx * modulePixels + x, my * modulePixels + y) !== colour) {
                faults.push(`module ${mx},${my} is not one colour`);
                y = x = modulePixels;
              }
        }
      canvas.remove();
      return { modulePixels, side, height: canvas.height, faults, png: canvas.toDataURL("image/png") };
    },
    { text, width, quietModules },
  );
}

test("KxRoomQr.draw draws codes zbar reads back, crisp, in a quiet zone", () =>
  lib.withBrowser({}, async ({ server, browser }) => {
    const page = await lib.openPage(browser, server.url + "index.html");
    assert.equal(await page.evaluate(() => typeof window.qrcode), "undefined",
      "the QR library loads only when a code is drawn");
    for (const text of texts) {
      for (const width of [300, 512]) {
        const code = await drawn(page, text, width);
        const label = `${text} in ${width} pixels`;
        assert.deepEqual(code.faults, [], label);
        assert.ok(Number.isInteger(code.modulePixels) && code.modulePixels >= 1, label);
        assert.equal(code.side % code.modulePixels, 0, label);
        assert.equal(code.height, code.side, label);
        assert.ok(code.side <= width && code.side + code.side / code.modulePixels > width, label);
        assert.deepEqual(lib.zbarRead(code.png), Buffer.from(text, "utf8"), label);
      }
    }
    await assert.rejects(
      page.evaluate(() => KxRoomQr.draw(document.createElement("canvas"), "x".repeat(214))),
      /too long for a QR code/);
    assert.deepEqual(page.errors, []);
  }));
