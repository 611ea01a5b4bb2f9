// The web page's figures in headless Chromium, each beside its references measured in the same
// run on the same machine: a static page showing a 720x400 canvas, and (when it is installed) the
// js-dos player running a small DOS program that waits for a key the way ours does, busy-polling
// the retrace port and the keyboard. Every page comes from 127.0.0.1, gzipped, into a fresh
// browser; each figure is the median of RUNS runs.
//   node bench/web/bench.js SITE_DIRECTORY [JSDOS_NODE_MODULES]
// BENCH_IDLE_SECONDS (default 10) sets how long the idle CPU share is measured, BENCH_RUNS (5)
// how many runs.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { Browser } = require("../../tests/host/web/cdp.js");
const { serve } = require("../../host/web/serve.js");

const idleSeconds = Number(process.env.BENCH_IDLE_SECONDS || 10);
const runs = Number(process.env.BENCH_RUNS || 5);
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

const kStaticPage = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="720" height="400"></canvas><script>
const c = document.getElementById("c").getContext("2d");
c.fillStyle = "#0000aa"; c.fillRect(0, 0, 720, 400);
window.benchFirstFrame = performance.now();
</script></body></html>`;

// The static page with a blinking cursor's cost and nothing else: one 9x16 cell put on the canvas
// at each flip of the cursor's blink (8 frames at 70.086 Hz), as our page does in a form field.
const kBlinkPage = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="720" height="400"></canvas><script>
const c = document.getElementById("c").getContext("2d", { alpha: false });
c.fillStyle = "#0000aa"; c.fillRect(0, 0, 720, 400);
const cells = [new ImageData(9, 16), new ImageData(9, 16)];
cells[0].data.fill(255);
for (let i = 0; i < cells[1].data.length; i += 4) cells[1].data.set([0, 0, 170, 255], i);
let on = 0;
const flip = () => {
  on ^= 1;
  c.putImageData(cells[on], 90, 160);
  setTimeout(flip, 8000 / 70.086);
};
flip();
window.benchFirstFrame = performance.now();
</script></body></html>`;

// The same blink with no canvas drawing at all: a cursor-sized element over the static canvas that
// the browser's own animation shows and hides at the blink's rate. What any blinking cursor costs
// the browser, however the page draws it.
const kAnimatedBlinkPage = kStaticPage.replace("</canvas>", `</canvas>
<style>@keyframes blink { 0% { opacity: 1 } 50% { opacity: 0 } }</style>
<div style="position:absolute;left:90px;top:174px;width:9px;height:2px;background:#aaa;
animation:blink ${16000 / 70.086}ms steps(1) infinite"></div>`);

// A DOS program that waits for a key as the program does: until the retrace begins, then asks
// the BIOS whether a key is there (INT 16h AH=01h), and round again; a key ends it.
//   wait: mov dx,3DAh / poll: in al,dx / test al,8 / jz poll / mov ah,1 / int 16h / jz wait / ret
const kWaitCom = Buffer.from([0xba, 0xda, 0x03, 0xec, 0xa8, 0x08, 0x74, 0xfb, 0xb4, 0x01, 0xcd,
                              0x16, 0x74, 0xf2, 0xc3]);

// The js-dos page and its bundle (a zip with .jsdos/dosbox.conf and the program), made with
// Python's zipfile.
function jsDosSite(modules, dir) {
  const dist = path.join(modules, "js-dos", "dist");
  fs.cpSync(dist, dir, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvelin-jsdos-"));
  fs.mkdirSync(path.join(work, ".jsdos"));
  fs.writeFileSync(path.join(work, "WAIT.COM"), kWaitCom);
  fs.writeFileSync(path.join(work, ".jsdos", "dosbox.conf"),
                   "[cpu]\ncycles=auto\n[autoexec]\nmount c .\nc:\nWAIT.COM\n");
  execFileSync("python3", ["-c", `
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ["WAIT.COM", ".jsdos/dosbox.conf"]:
        z.write(os.path.join(sys.argv[1], name), name)
`, work, path.join(dir, "wait.jsdos")]);
  fs.rmSync(work, { recursive: true, force: true });
  fs.writeFileSync(path.join(dir, "index.html"), `<!doctype html><html><head>
<link rel="stylesheet" href="js-dos.css"><script src="js-dos.js"></script></head>
<body style="margin:0"><div id="dos" style="width:720px;height:400px"></div><script>
window.benchFirstFrame = null;
Dos(document.getElementById("dos"), {
  url: "wait.jsdos", pathPrefix: "emulators/", autoStart: true, noCloud: true,
  onEvent: (event, ci) => {
    if (event !== "ci-ready") return;
    ci.events().onFrame(() => { if (window.benchFirstFrame === null) window.benchFirstFrame = performance.now(); });
  },
});
</script></body></html>`);
}

// CPU ticks and PSS (KiB) of the browser's processes: the process group Browser.launch made.
// `own`: of the PSS, the processes' own memory (anonymous and shared memory), without the
// browser's program files, whose share of a page depends on how many other browsers on the
// machine map it (other builds' tests); `renderers`: that of its renderer processes (the pages',
// the browser's own user interface's).
function groupUsage(pgid) {
  let ticks = 0, pss = 0, own = 0, renderers = 0;
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[2]) !== pgid) continue;  // field 5, the process group
      ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] || 0);
      pss += field("Pss");
      const kib = field("Pss_Anon") + field("Pss_Shmem");
      own += kib;
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (/--type=renderer/.test(command)) renderers += kib;
    } catch (e) {
      // the process ended meanwhile
    }
  }
  return { ticks, pss, own, renderers };
}

// `then`: what the visitor does once the first frame is there (keys to press, and what the screen
// shows after them); `moving`: the screen keeps moving, so the idle window starts at once.
async function measure(url, ready, then = null) {
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.send("Network.enable");
    let transferred = 0;
    browser.listeners.push((m) => {
      if (m.sessionId === page.sessionId && m.method === "Network.loadingFinished") {
        transferred += m.params.encodedDataLength;
      }
    });
    await page.goto(url);
    const firstFrame = await page.waitFor(ready, "the first frame", 30000);
    // Let the intros' last fades settle (our page: until it has not woken for a second), then
    // the idle share over the window.
    await new Promise((r) => setTimeout(r, 4000));
    if (then) {
      for (const key of then.keys) await page.press(key);
      await page.waitFor(`quorvelinText().includes(${JSON.stringify(then.shows)})`, then.shows, 30000);
      // A form field blinks its cursor for ever: two seconds for the field's own drawing to end.
      if (!then.moving) await new Promise((r) => setTimeout(r, 2000));
    } else if (await page.evaluate("!!window.quorvelinPage")) {
      for (let last = -1, now; (now = await page.evaluate("quorvelinPage.sleeps")) !== last;) {
        last = now;
        await new Promise((r) => setTimeout(r, 1000));
      }
    }
    const before = groupUsage(browser.child.pid);
    const start = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, idleSeconds * 1000));
    const after = groupUsage(browser.child.pid);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const cpu = ((after.ticks - before.ticks) / ticksPerSecond / seconds) * 100;
    return { transferred, firstFrame, cpu, pssMiB: after.pss / 1024, ownMiB: after.own / 1024,
             rendererMiB: after.renderers / 1024 };
  } finally {
    await browser.close();
  }
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const site = path.resolve(process.argv[2] || "build-web/site");
  const modules = process.argv[3] && path.resolve(process.argv[3]);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvelin-bench-"));
  fs.writeFileSync(path.join(work, "static.html"), kStaticPage);
  fs.writeFileSync(path.join(work, "blink.html"), kBlinkPage);
  fs.writeFileSync(path.join(work, "animated.html"), kAnimatedBlinkPage);
  const ourReady = "quorvelinText().includes('Which Position') && quorvelinPage.firstFrameAt";
  const pages = [
    ["Quorvelin page, main menu", "ours", "?sound=no", ourReady],
    ["Quorvelin page, in a form field (cursor blinking)", "ours", "?sound=no", ourReady,
     { keys: ["1", "N"], shows: "Handle" }],
    ["Quorvelin page, during the credits", "ours", "?sound=no", ourReady,
     { keys: ["Escape"], shows: "Code:", moving: true }],
    ["static 720x400 canvas", "static", "static.html", "window.benchFirstFrame"],
    ["static 720x400 canvas, one 9x16 cell redrawn at each blink", "static", "blink.html",
     "window.benchFirstFrame"],
    ["static 720x400 canvas, a cursor-sized element blinking by CSS animation", "static",
     "animated.html", "window.benchFirstFrame"],
  ];
  const servers = { ours: await serve({ root: site, compress: true }),
                    static: await serve({ root: work, compress: true }) };
  if (modules && fs.existsSync(path.join(modules, "js-dos"))) {
    const dir = path.join(work, "jsdos");
    jsDosSite(modules, dir);
    servers.jsdos = await serve({ root: dir, compress: true });
    pages.push(["js-dos 8, DOS program polling for a key", "jsdos", "", "window.benchFirstFrame"]);
  } else {
    console.error("bench: js-dos is not installed; its column is left out");
  }
  const rows = [];
  try {
    for (const [name, server, query, ready, then] of pages) {
      const results = [];
      for (let i = 0; i < runs; i++) {
        results.push(await measure(`http://127.0.0.1:${servers[server].address().port}/${query}`,
                                   ready, then));
      }
      rows.push({ name, transferredKB: results.map((r) => r.transferred / 1000),
                  firstFrameMs: results.map((r) => r.firstFrame),
                  cpuPercent: results.map((r) => r.cpu),
                  pssMiB: results.map((r) => r.pssMiB),
                  ownMiB: results.map((r) => r.ownMiB),
                  rendererMiB: results.map((r) => r.rendererMiB) });
    }
  } finally {
    for (const s of Object.values(servers)) s.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`| Page (medians of ${runs}, idle over ${idleSeconds} s) | gzip transfer | first frame | ` +
              "idle CPU, whole browser | PSS, whole browser | PSS over the static page | " +
              "own memory over the static page's | of it renderers |");
  console.log("| --- | --- | --- | --- | --- | --- | --- | --- |");
  const staticRow = rows.find((r) => r.name.startsWith("static"));
  const staticPss = median(staticRow.pssMiB), staticOwn = median(staticRow.ownMiB);
  const staticRenderers = median(staticRow.rendererMiB);
  // Each cell: the median, then the lowest and highest run.
  const cell = (values, digits, unit) => {
    const f = (v) => v.toFixed(digits);
    return `${f(median(values))} ${unit} (${f(Math.min(...values))}-${f(Math.max(...values))})`;
  };
  for (const r of rows) {
    console.log(`| ${r.name} | ${cell(r.transferredKB, 1, "KB")} | ${cell(r.firstFrameMs, 0, "ms")} | ` +
                `${cell(r.cpuPercent, 2, "%")} | ${cell(r.pssMiB, 0, "MiB")} | ` +
                `${(median(r.pssMiB) - staticPss).toFixed(0)} MiB | ` +
                `${(median(r.ownMiB) - staticOwn).toFixed(0)} MiB | ` +
                `${(median(r.rendererMiB) - staticRenderers).toFixed(0)} MiB |`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
