// The web page in Debian's headless Chromium: the pace of play over several starts of the game
// (player 1 of two riding up from its start to the border, its head found on the canvas at each
// animation frame), the time from a key event to the keyboard buffer, what drawing a frame
// costs, and what the browser's processes cost a processor on each screen (kormivex's speed
// test, player count's prompt, round of four and results, kxcfg's menu), side by side with
// minimal pages that show the same (bench/web/minimal/, served the same way), read from each
// thread's schedstat in /proc. Prints markdown tables.
//
//   node page_bench.js [STARTS] [pace|processor]      (KX_SITE: the site; default build-web/site)
// With "pace", only the pace over the starts; with "processor", only the processor per screen.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const lib = require("../../tests/web/lib.js");

const starts = Number(process.argv[2] || 3);
const part = process.argv[3] || "all";
const processorPasses = 2;
const text = { width: 640, height: 400 };
const vga = { width: 640, height: 480 };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

// Starts the game with two players and follows player 1's head up column 80 at each animation
// frame until it reaches the border: the time each row was first seen.
async function ride(page, server) {
  await page.goto(server.url + "index.html?run=kormivex");
  await lib.untilPicture(page, text, { x: 0, y: 64, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await page.click("#screen");
  await page.keyboard.press("2");
  await page.keyboard.press("Enter");
  await lib.untilPicture(page, vga, { x: 80, y: 443, width: 1, height: 1 }, (p) => p[0] === 0x00aa00);
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const screen = document.getElementById("screen");
        const seen = {};
        const look = (now) => {
          const sx = Number(screen.dataset.scaleX);
          const sy = Number(screen.dataset.scaleY);
          const column = screen.getContext("2d").getImageData(80 * sx, 0, 1, 480 * sy).data;
          let top = 480;
          for (let y = 5; y < 445; ++y)
            if (column[y * sy * 4 + 1] === 0xaa) { top = y; break; }
          if (!(top in seen)) seen[top] = now;
          if (top <= 5 || screen.dataset.pictureHeight !== "480") resolve(seen);
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
  );
}

// Rows per second from the first and last rows seen, and the frame period over each span of
// ten rows (one row a frame), so the animation frames' own period blurs it by a tenth.
function pace(seen) {
  const rows = Object.keys(seen).map(Number).filter((y) => y < 444).sort((a, b) => b - a);
  const periods = [];
  for (let i = 10; i < rows.length; ++i)
    if (rows[i - 10] - rows[i] === 10) periods.push((seen[rows[i]] - seen[rows[i - 10]]) / 10);
  const first = rows[0];
  const last = rows[rows.length - 1];
  return {
    pixelsPerSecond: ((first - last) * 1000) / (seen[last] - seen[first]),
    medianMs: median(periods),
    p10Ms: percentile(periods, 0.1),
    p90Ms: percentile(periods, 0.9),
  };
}

// The time on a processor (nanoseconds, from each thread's schedstat) of the browser's
// process and every process below it, by kind: the page's renderer, the GPU process, the
// browser and the rest; and within them the renderer's workers (the program's threads) and
// the browser's thread that polls the game pads.
function runNsOfTree(rootPid) {
  const stats = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const line = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = line.slice(line.lastIndexOf(")") + 2).split(" ");
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, "utf8");
      const type = /--type=([a-z-]+)/.exec(cmdline);
      const kind = type ? type[1] : "browser";
      const ns = { [kind]: 0 };
      for (const task of fs.readdirSync(`/proc/${entry}/task`)) {
        try {
          const run = Number(fs.readFileSync(`/proc/${entry}/task/${task}/schedstat`, "utf8").split(" ")[0]);
          const name = fs.readFileSync(`/proc/${entry}/task/${task}/comm`, "utf8").trim();
          ns[kind] += run;
          const part = kind === "renderer" && name.startsWith("DedicatedWorker") ? "workers"
            : kind === "browser" && name === "Gamepad polling" ? "pads" : null;
          if (part) ns[part] = (ns[part] ?? 0) + run;
        } catch {
          // The thread ended meanwhile.
        }
      }
      stats.set(Number(entry), { ppid: Number(fields[1]), ns });
    } catch {
      // The process ended meanwhile.
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = stats.get(p)?.ppid ?? 0) if (p === rootPid) return true;
    return false;
  };
  const byPid = new Map();
  for (const [pid, stat] of stats) if (inTree(pid)) byPid.set(pid, stat);
  return byPid;
}

// The share of one core (in %) the browser's processes used over `seconds`, in all and by kind.
async function processorOver(rootPid, seconds) {
  const before = runNsOfTree(rootPid);
  const start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = runNsOfTree(rootPid);
  const elapsedNs = Number(process.hrtime.bigint() - start);
  const use = { all: 0 };
  for (const [pid, stat] of after) {
    for (const [kind, ns] of Object.entries(stat.ns)) {
      const run = ns - (before.get(pid)?.ns[kind] ?? 0);
      if (kind !== "workers" && kind !== "pads") use.all += run;
      use[kind] = (use[kind] ?? 0) + run;
    }
  }
  for (const kind of Object.keys(use)) use[kind] = (100 * use[kind]) / elapsedNs;
  return use;
}

const idleSeconds = 15;  // a screen where nothing but the cursor moves
const roundSeconds = 8;  // within a round of four, which lasts 11 s
const speedTestSeconds = 2.5;  // within the speed test's 3 s
const settleMs = 2000;  // after a page's load, before it is measured
const settle = () => new Promise((resolve) => setTimeout(resolve, settleMs));

// The game's screens and kxcfg's menu one after another, and beside them the minimal pages of
// bench/web/minimal/ (served by `minimal`) that show the same: a blinking cursor for the
// screens where only the cursor moves, four lines as they grow for a round; and for reference
// an empty animation-frame loop and the round's whole picture drawn at each change.
async function processorPerScreen(page, server, minimal, rootPid) {
  const rows = [];
  const measure = async (screen, seconds, matching) =>
    rows.push({ screen, matching, use: await processorOver(rootPid, seconds) });
  const cursorPage = "the minimal page: a blinking cursor";
  const linesPage = "the minimal page: four lines as they grow";

  await page.goto(minimal.url + "cursor.html");
  await settle();
  await measure(cursorPage, idleSeconds);
  await page.goto(minimal.url + "lines.html");
  await settle();
  await measure(linesPage, roundSeconds);

  await page.goto(server.url + "index.html?run=kormivex");
  await lib.untilPicture(page, text, { x: 0, y: 0, width: 640, height: 16 }, (p) => p.includes(0xaaaaaa));
  await measure("kormivex: the speed test", speedTestSeconds, cursorPage);
  await lib.untilPicture(page, text, { x: 0, y: 64, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await settle();
  await measure("kormivex: the player count's prompt", idleSeconds, cursorPage);
  await page.click("#screen");
  await page.keyboard.press("4");
  await page.keyboard.press("Enter");
  await lib.untilPicture(page, vga, { x: 4, y: 4, width: 1, height: 1 }, (p) => p[0] === 0xffffff);
  await measure("kormivex: a round of 4 players", roundSeconds, linesPage);
  await lib.untilPicture(page, text, { x: 0, y: 0, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await settle();
  await measure("kormivex: the results screen", idleSeconds, cursorPage);

  await page.goto(server.url + "index.html?run=kxcfg");
  await lib.untilPicture(page, text, { x: 0, y: 256, width: 144, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await settle();
  await measure("kxcfg: the menu", idleSeconds, cursorPage);

  await page.goto(minimal.url + "loop.html");
  await settle();
  await measure("for reference: an empty animation-frame loop", idleSeconds);
  await page.goto(minimal.url + "whole.html");
  await settle();
  await measure("for reference: the whole 640x480 picture at each change", roundSeconds);
  return rows;
}

// The rows of processorPerScreen as a table, each screen with its share of its minimal page's
// figure.
function printProcessorRows(rows, load) {
  console.log(`Load average before: ${load}.`);
  console.log();
  console.log(
    "| screen | the browser's processes | renderer | of it, the program's workers | " +
      "GPU process | browser | of it, polling the game pads | other | against its minimal page |",
  );
  console.log("|---|---|---|---|---|---|---|---|---|");
  for (const { screen, matching, use } of rows) {
    const pc = (kind) => `${(use[kind] ?? 0).toFixed(2)} %`;
    const named = ["renderer", "gpu-process", "browser"].reduce((a, k) => a + (use[k] ?? 0), 0);
    const minimalUse = matching && rows.find((row) => row.screen === matching).use.all;
    const against = matching ? `${(use.all / minimalUse).toFixed(2)} times` : "";
    console.log(
      `| ${screen} | ${pc("all")} | ${pc("renderer")} | ${pc("workers")} | ${pc("gpu-process")} | ` +
        `${pc("browser")} | ${pc("pads")} | ${Math.max(0, use.all - named).toFixed(2)} % | ${against} |`,
    );
  }
}

// Key events dispatched into the page while the game rides: how long after each event's time
// stamp the page's own handler (which puts the key into the buffer) has returned.
async function keyLatency(page) {
  await page.evaluate(() => {
    window.kxKeyDelays = [];
    document.addEventListener("keydown", (event) =>
      window.kxKeyDelays.push(performance.now() - event.timeStamp),
    );
  });
  for (let i = 0; i < 50; ++i) await page.keyboard.press(i % 2 ? "KeyI" : "KeyL");
  return page.evaluate(() => window.kxKeyDelays);
}

// The pace over the starts, the key latency and the frames' cost.
async function paceKeysAndFrames(page, server) {
  console.log("| start | frame median | 10% / 90% | pixels/s |");
  console.log("|---|---|---|---|");
  const costs = [];
  let delays = [];
  for (let start = 1; start <= starts; ++start) {
    const result = pace(await ride(page, server));
    console.log(
      `| ${start} | ${result.medianMs.toFixed(1)} ms | ${result.p10Ms.toFixed(1)} / ` +
        `${result.p90Ms.toFixed(1)} ms | ${result.pixelsPerSecond.toFixed(1)} |`,
    );
    if (start === starts && part !== "pace") delays = await keyLatency(page);
    costs.push(...(await page.evaluate(() => window.kxFrameCosts)));
  }
  if (part === "pace") return;
  console.log();
  console.log("| figure | median | 90% |");
  console.log("|---|---|---|");
  console.log(
    `| key event to the keyboard buffer (${delays.length} keys) | ` +
      `${median(delays).toFixed(2)} ms | ${percentile(delays, 0.9).toFixed(2)} ms |`,
  );
  for (const [name, w, h] of [["text", 640, 400], ["640x480", 640, 480]]) {
    const of = costs.filter((c) => c.width === w && c.height === h);
    if (!of.length) continue;
    const draw = of.map((c) => c.drawMs);
    const show = of.map((c) => c.showMs);
    console.log(
      `| frame ${name}: drawing / showing on the canvas (${of.length} frames) | ` +
        `${median(draw).toFixed(2)} / ${median(show).toFixed(2)} ms | ` +
        `${percentile(draw, 0.9).toFixed(2)} / ${percentile(show, 0.9).toFixed(2)} ms |`,
    );
  }
}

(async () => {
  const server = await lib.serve();
  const { browser, close } = await lib.launch();
  try {
    if (part !== "processor") {
      const page = await lib.openPage(browser, "about:blank");
      await page.evaluateOnNewDocument(() => {
        window.kxFrameCosts = [];
      });
      await paceKeysAndFrames(page, server);
      await page.close();
    }
    if (part === "pace") return;
    // Each pass measures every screen once, the minimal pages in the same pass; in a page of
    // its own, which keeps no frame costs.
    const page = await lib.openPage(browser, "about:blank");
    const minimal = await lib.serve({ folder: path.join(__dirname, "minimal") });
    try {
      for (let pass = 1; pass <= processorPasses; ++pass) {
        console.log();
        const load = fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
        printProcessorRows(await processorPerScreen(page, server, minimal, browser.process().pid), load);
      }
    } finally {
      minimal.stop();
    }
  } finally {
    await close();
    server.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
