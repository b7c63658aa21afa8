// The web page in Debian's headless Chromium: the pace of play over several starts of the game
// (player 1 of two riding up from its start to the border, its head found on the canvas at each
// animation frame), the time from a key event to the keyboard buffer, and what drawing a frame
// costs. Prints markdown tables.
//
//   node page_bench.js [STARTS]      (KX_SITE: the site; default build-web/site)
"use strict";

const lib = require("../../tests/web/lib.js");

const starts = Number(process.argv[2] || 3);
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
      if (start === starts) delays = await keyLatency(page);
      costs.push(...(await page.evaluate(() => window.kxFrameCosts)));
    }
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
  } finally {
    await close();
    server.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
