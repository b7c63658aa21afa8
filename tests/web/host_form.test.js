// The start page's "Host a game online" offers the relay that a room was last opened or joined
// through in this browser, through a real kxrelay on 127.0.0.1. A link's relay is kept only
// then: not one where no room is joined or none listens, not one that is no ws:// or wss://
// address (javascript:, markup, http://), so a follow link cannot rewrite the host form.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const lib = require("./lib.js");
const { withRelay } = require("./relay.js");

// What the start page's host form offers.
async function offered(browser, server) {
  const page = await lib.openPage(browser, `${server.url}index.html`);
  await page.waitForSelector("#start:not([hidden])");
  const relay = await page.$eval("#host-relay", (e) => e.value);
  await page.close();
  return relay;
}

// Forgets every relay kept.
async function forget(browser, server) {
  const page = await lib.openPage(browser, `${server.url}index.html`);
  await page.evaluate(() => window.localStorage.clear());
  await page.close();
}

test("the host form offers the relay of the room last opened or joined here, and no other", () =>
  withRelay(async ({ server, browser, relay }) => {
    const home = `${server.url}index.html`;
    const shipped = "ws://127.0.0.1:7777";  // what the form offers with nothing kept
    const hostAt = (url) => `${home}?run=kormivex&host=${encodeURIComponent(url)}`;
    const follow = (code, url) => `${home}?run=kormivex&join=${code}&relay=${encodeURIComponent(url)}`;
    const noticeShown = () => !document.getElementById("network-notices").hidden;
    const roomOpened = () => document.getElementById("network").dataset.room;
    const seated = () => document.getElementById("network").dataset.player;
    // What the form offers once the page at `url` has shown what `shown` (run in it) waits for.
    const offeredAfter = async (url, shown) => {
      const page = await lib.openPage(browser, url);
      await lib.until(page, shown);
      await page.close();
      return offered(browser, server);
    };

    const noRoom = "a".repeat(16);
    const notKept = [
      ["a relay that has no such room", follow(noRoom, relay.url), noticeShown],
      ["an address where no relay listens", follow(noRoom, "ws://127.0.0.1:1"), noticeShown],
      ["javascript:", follow(noRoom, "javascript:alert(1)"), noticeShown],
      ["markup", follow(noRoom, '<img src=x onerror="alert(1)">'), noticeShown],
      // The browser may take it for the relay's ws:// address and open a room there.
      ["an http:// address", hostAt(relay.url.replace(/^ws:/, "http:")),
        () => document.getElementById("network").dataset.room || !document.getElementById("network-notices").hidden],
    ];
    const offers = {};
    for (const [what, url, shown] of notKept) {
      await forget(browser, server);
      offers[what] = await offeredAfter(url, shown);
    }
    assert.deepEqual(offers, Object.fromEntries(notKept.map(([what]) => [what, shipped])));

    await forget(browser, server);
    const host = await lib.openPage(browser, hostAt(relay.url));
    const code = await lib.until(host, roomOpened);
    assert.equal(await offered(browser, server), relay.url, "a room opened");
    await forget(browser, server);
    assert.equal(await offeredAfter(follow(code, relay.url), seated), relay.url, "a room joined");
    await host.close();
  }));
