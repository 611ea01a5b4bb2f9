// The web page in motion, in headless Chromium: how long the sound panel's glide up takes (112
// scan lines, 1.6 s by design: 112 frames at 70.086 Hz), and how long the program runs per wait
// while the exit screen's credits rise (resuming its stack, rendering and showing frames).
// Medians of RUNS runs.
//   node bench/web/motion.js SITE_DIRECTORY
"use strict";
const path = require("path");
const { Browser } = require("../../tests/host/web/cdp.js");
const { serve } = require("../../host/web/serve.js");

const runs = Number(process.env.BENCH_RUNS || 5);
const kGlideDesignMs = (112 / 70.086) * 1000;

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Types one key once the program has read the one before.
async function press(page, key) {
  await page.waitFor("!quorvelinPage.keysWaiting()", "the program to read its keys");
  await page.press(key);
}

// From the first frame the panel has moved to the first with it all the way up.
async function glideUp(browser, url) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    await page.waitFor("quorvelinText().includes('Sound')", "the sound question");
    await press(page, "Enter");
    await page.waitFor("quorvelinText().includes('Which Position')", "the main menu");
    await press(page, "1");
    await page.waitFor("quorvelinText().includes('CTRL-S For Sound Panel')", "a form");
    await page.evaluate(`(() => {
      window.glide = { start: null, end: null };
      quorvelinPage.onFrame = () => {
        const p = quorvelinPage.picture();
        const scroll = Math.floor((p[10] | p[11] << 8) / 80) * p[6] + p[4];
        if (scroll > 0 && glide.start === null) glide.start = performance.now();
        if (scroll >= 112 && glide.end === null) glide.end = performance.now();
      };
      return 0;
    })()`);
    await press(page, "Ctrl-S");
    await page.waitFor("window.glide.end !== null", "the panel all the way up", 10000);
    return page.evaluate("glide.end - glide.start");
  } finally {
    await browser.send("Target.closeTarget", { targetId: page.targetId }).catch(() => {});
  }
}

// Program time per wait over the five seconds after Esc on the main menu.
async function creditsRunPerWait(browser, url) {
  const page = await browser.newPage();
  try {
    await page.goto(url + "?sound=no");
    await page.waitFor("quorvelinText().includes('Which Position')", "the main menu");
    await page.waitFor("quorvelinPage.sleepingMs === -1", "a wait without a deadline");
    const before = await page.evaluate("[quorvelinPage.runMs, quorvelinPage.sleeps]");
    await press(page, "Escape");
    await new Promise((r) => setTimeout(r, 5000));
    const after = await page.evaluate("[quorvelinPage.runMs, quorvelinPage.sleeps]");
    return { ms: (after[0] - before[0]) / (after[1] - before[1]), waits: after[1] - before[1] };
  } finally {
    await browser.send("Target.closeTarget", { targetId: page.targetId }).catch(() => {});
  }
}

async function main() {
  const site = path.resolve(process.argv[2] || "build-web/site");
  const server = await serve({ root: site, compress: true });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await Browser.launch();
  const glides = [], credits = [];
  try {
    for (let i = 0; i < runs; i++) {
      glides.push(await glideUp(browser, url));
      credits.push(await creditsRunPerWait(browser, url));
    }
  } finally {
    await browser.close();
    server.close();
  }
  const glide = median(glides);
  console.log(`| Motion (medians of ${runs}) | measured | design |`);
  console.log("| --- | --- | --- |");
  console.log(`| sound panel glides up | ${glide.toFixed(0)} ms (${(glide / kGlideDesignMs).toFixed(2)}x) | ` +
              `${kGlideDesignMs.toFixed(0)} ms |`);
  console.log(`| program time per wait, credits rising | ${median(credits.map((c) => c.ms)).toFixed(2)} ms ` +
              `over ${median(credits.map((c) => c.waits))} waits in 5 s | |`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
