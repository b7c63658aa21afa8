// The web page in Debian's headless Chromium: the pace of play over several starts of the game
// (player 1 of two riding up from its start to the border, its head found on the canvas at each
// animation frame), the time from a key event to the keyboard buffer, and what drawing a frame
// costs, and what the browser's processes cost a processor on the player count's prompt,
// during a round of four and on the results screen (read from /proc). Prints markdown tables.
//
//   node page_bench.js [STARTS] [pace]      (KX_SITE: the site; default build-web/site)
// With "pace", only the pace over the starts.
"use strict";

const fs = require("node:fs");
const lib = require("../../tests/web/lib.js");

const starts = Number(process.argv[2] || 3);
const paceOnly = process.argv[3] === "pace";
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

// The processor time (user and system, in clock ticks) of the browser's process and every
// process below it, by kind: the page's renderer, the GPU process, the browser and the rest.
function ticksOfTree(rootPid) {
  const stats = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const line = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = line.slice(line.lastIndexOf(")") + 2).split(" ");
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, "utf8");
      const type = /--type=([a-z-]+)/.exec(cmdline);
      stats.set(Number(entry), {
        ppid: Number(fields[1]),
        ticks: Number(fields[11]) + Number(fields[12]),
        kind: type ? type[1] : "browser",
      });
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

// The share of one core the browser's processes used over `seconds`, in all and by kind.
async function processorOver(rootPid, seconds) {
  const before = ticksOfTree(rootPid);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = ticksOfTree(rootPid);
  const hz = 100; // the kernel's clock ticks a second (USER_HZ) on Linux
  const use = { all: 0 };
  for (const [pid, stat] of after) {
    const ticks = stat.ticks - (before.get(pid)?.ticks ?? 0);
    use.all += ticks;
    use[stat.kind] = (use[stat.kind] ?? 0) + ticks;
  }
  for (const kind of Object.keys(use)) use[kind] = (100 * use[kind]) / hz / seconds;
  return use;
}

// The game's screens one after another, each measured for a few seconds.
async function processorPerScreen(page, server, rootPid) {
  const seconds = 6;
  const rows = [];
  const measure = async (screen) => rows.push({ screen, use: await processorOver(rootPid, seconds) });
  await page.goto(server.url + "index.html?run=kormivex");
  await lib.untilPicture(page, text, { x: 0, y: 64, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await measure("the player count's prompt");
  await page.click("#screen");
  await page.keyboard.press("4");
  await page.keyboard.press("Enter");
  await lib.untilPicture(page, vga, { x: 4, y: 4, width: 1, height: 1 }, (p) => p[0] === 0xffffff);
  await measure("a round of 4 players");
  await lib.untilPicture(page, text, { x: 0, y: 0, width: 640, height: 16 }, (p) =>
    p.includes(0xaaaaaa),
  );
  await measure("the results screen");
  console.log("| screen (web page) | the browser's processes | renderer | GPU process | browser | other |");
  console.log("|---|---|---|---|---|---|");
  for (const { screen, use } of rows) {
    const pc = (kind) => `${(use[kind] ?? 0).toFixed(1)} %`;
    const named = ["renderer", "gpu-process", "browser"].reduce((a, k) => a + (use[k] ?? 0), 0);
    const other = Math.max(0, use.all - named);
    console.log(
      `| ${screen} | ${pc("all")} | ${pc("renderer")} | ${pc("gpu-process")} | ${pc("browser")} | ` +
        `${other.toFixed(1)} % |`,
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

(async () => {
  const server = await lib.serve();
  const { browser, close } = await lib.launch();
  try {
    const page = await lib.openPage(browser, "about:blank");
    await page.evaluateOnNewDocument(() => {
      window.kxFrameCosts = [];
    });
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
      if (start === starts && !paceOnly) delays = await keyLatency(page);
      costs.push(...(await page.evaluate(() => window.kxFrameCosts)));
    }
    if (paceOnly) return;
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
    console.log();
    await processorPerScreen(page, server, browser.process().pid);
  } finally {
    await close();
    server.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
