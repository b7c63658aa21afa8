// A kxrelay of the test's own for the browser tests of network play, on a free port of
// 127.0.0.1, from the build folder make web-test names (KX_BUILD).
"use strict";

const { spawn } = require("node:child_process");
const path = require("node:path");
const lib = require("./lib.js");

const build = process.env.KX_BUILD || path.join(__dirname, "../../build");
const relayProgram = path.join(build, "kxrelay");

// A kxrelay that lets in the site at `origin` and closes a room a second after its host goes.
// Resolves to { url, stop }.
function startRelay(origin) {
  const relay = spawn(relayProgram, ["--listen", "127.0.0.1:0", "--allow-origin", origin,
    "--host-grace-seconds", "1"], { stdio: ["ignore", "inherit", "pipe"] });
  return new Promise((resolve, reject) => {
    let seen = "";
    relay.stderr.on("data", (chunk) => {
      seen += chunk;
      process.stderr.write(chunk);
      const match = seen.match(/listening on (ws:\/\/127\.0\.0\.1:\d+)\//);
      if (match) resolve({ url: match[1], stop: () => relay.kill() });
    });
    relay.on("error", reject);
    relay.on("exit", (code) => reject(new Error(`kxrelay ended with status ${code}: ${seen}`)));
  });
}

// Runs `use({ server, browser, relay })` with the site, a browser and a relay, stopping all.
function withRelay(use) {
  return lib.withBrowser({}, async ({ server, browser }) => {
    const relay = await startRelay(new URL(server.url).origin);
    try {
      return await use({ server, browser, relay });
    } finally {
      relay.stop();
    }
  });
}

module.exports = { build, withRelay };
