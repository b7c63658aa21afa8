// The site served to a LAN by name, as README tells: over https with the certificate that
// scripts/lan-certificate.sh makes, the programs run; over plain http from any host but
// localhost, the browser gives no threads and the page says so. The name is mapped to
// 127.0.0.1 inside the browser, so nothing leaves this machine.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const lib = require("./lib.js");

const lanName = "kormivex.lan";
// The browser of a user who trusted the certificate when asked.
const browserArgs = [`--host-resolver-rules=MAP ${lanName} 127.0.0.1`, "--ignore-certificate-errors"];

function onLan(url) {
  return url.replace("127.0.0.1", lanName);
}

test("over https with a LAN certificate, the programs run from the LAN's name", async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kx-lan-"));
  try {
    execFileSync("bash", [path.resolve(__dirname, "../../scripts/lan-certificate.sh"), lanName, folder]);
    const tls = { cert: path.join(folder, "lan.pem"), key: path.join(folder, "lan.key") };
    await lib.withBrowser({ tls, browserArgs }, async ({ server, browser }) => {
      assert.match(server.url, /^https:/);
      const page = await lib.openPage(browser, onLan(server.url) + "index.html?run=kxcfg");
      // The menu's prompt on row 16 of the text screen.
      await lib.untilPicture(page, { width: 640, height: 400 },
        { x: 0, y: 256, width: 144, height: 16 }, (p) => p.includes(0xaaaaaa));
      assert.equal(await page.evaluate(() => location.hostname), lanName);
      assert.equal(await page.evaluate(() => crossOriginIsolated), true);
      assert.deepEqual(page.errors, []);
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("over plain http from the LAN's name, the page says the programs cannot run", () =>
  lib.withBrowser({ browserArgs }, async ({ server, browser }) => {
    const page = await lib.openPage(browser, onLan(server.url) + "index.html?run=kxcfg");
    await page.waitForSelector("#no-threads:not([hidden])");
    assert.equal(await page.evaluate(() => isSecureContext), false);
    assert.equal(await page.$eval("#stage", (e) => e.hidden), true);
  }));
