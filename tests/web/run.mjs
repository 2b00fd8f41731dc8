// Plays the browser build in headless Chromium (./dev test --web; .ci/run runs it):
//   node tests/web/run.mjs BUILD_WEB_DIR [--desktop JAYWALK] [--shots DIR]
// Serves BUILD_WEB_DIR on 127.0.0.1 only and checks, each in a page of its own:
//   - the safe bot wins 0-1, with the result line `jaywalk sim` prints;
//   - its progress survives a reload: the page opened again with no level resumes 0-2;
//   - the human bot wins 0-2 with seed 1;
//   - a touch tap on the start screen and a hold on GO walk the figure;
//   - a 360 x 640 picture of 0-1 (the bot at the controls, frame 420) shows the street, the
//     figure and the controls: near the desktop's `shot` of the same frame, far from a blank one.
// Chromium is the one on PATH (JW_CHROMIUM names another).
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { serve } from "./serve.mjs";

const argv = process.argv.slice(2);
const root = argv[0];
const opt = (name) => (argv.indexOf(name) > 0 ? argv[argv.indexOf(name) + 1] : null);
if (!root || !fs.existsSync(path.join(root, "index.html"))) {
  console.error("usage: node tests/web/run.mjs BUILD_WEB_DIR [--desktop JAYWALK] [--shots DIR] (no index.html there)");
  process.exit(2);
}
const shots = opt("--shots") || fs.mkdtempSync(path.join(os.tmpdir(), "jaywalk-web-"));
fs.mkdirSync(shots, { recursive: true });

function findChromium() {
  if (process.env.JW_CHROMIUM) return process.env.JW_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter))
    for (const name of ["chromium", "chromium-browser"])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error("no chromium on PATH (apt-get install chromium, or set JW_CHROMIUM)");
}

const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  // WebGL 2 on the CPU; no network beyond the page's own server.
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
         "--disable-component-update", "--no-first-run", "--disable-sync", "--disable-quic"],
});

async function openPage(query) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true,
                                             deviceScaleFactor: 1 });
  const page = await context.newPage();
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push("page error: " + e.message));
  page.log = log;
  await page.goto(base + query);
  return page;
}

// The first result line the page wrote, as JSON.
async function resultOf(page, timeout = 400000) {
  await page.waitForFunction(() => document.getElementById("jw-result").textContent.includes('"result"'),
                             null, { timeout, polling: 500 });
  const lines = (await page.textContent("#jw-result")).trim().split("\n");
  return { result: JSON.parse(lines[0]), stats: lines[1] ? JSON.parse(lines[1]) : null, lines };
}

// One at a time: software WebGL shares the machine's cores between pages.
const checks = [];
function check(name, fn) {
  checks.push(async () => {
    const t0 = Date.now();
    try {
      const note = await fn();
      console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(0)} s)${note ? ": " + note : ""}`);
      return true;
    } catch (e) {
      console.log(`FAIL ${name}: ${e.message.split("\n")[0]}`);
      return false;
    }
  });
}

const expect = (cond, what) => { if (!cond) throw new Error(what); };

check("a touch tap and a hold on GO walk the figure", async () => {
  const page = await openPage("?level=0-1");
  const centre = (p) => page.evaluate((p) => window.jaywalk && Module.calledRun ? window.jaywalk.controlCentre(p) : null, p);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, at) => cdp.send("Input.dispatchTouchEvent",
    { type, touchPoints: type === "touchEnd" ? [] : [{ x: at.x, y: at.y, id: 1 }] });
  // The level opens on its start screen: a tap anywhere on it starts the level.
  await page.waitForFunction(() => window.jaywalk && Module.calledRun &&
    (window.jaywalk.controlCentre("Canvas/TapToPlay") || window.jaywalk.controlCentre("Canvas/TapControl/Forward")),
    null, { timeout: 120000, polling: 250 });
  // A finger's tap lasts a few frames: down and up within one would be no press at all.
  const start = await centre("Canvas/TapToPlay");
  if (start) {
    await touch("touchStart", start);
    await page.waitForTimeout(400);
    await touch("touchEnd", start);
  }
  await page.waitForFunction(() => window.jaywalk.controlCentre("Canvas/TapControl/Forward") &&
    !window.jaywalk.controlCentre("Canvas/TapToPlay") && window.jaywalk.walkerPosition(),
    null, { timeout: 60000, polling: 250 });
  const go = await centre("Canvas/TapControl/Forward");
  const before = await page.evaluate(() => window.jaywalk.walkerPosition());
  await touch("touchStart", go);
  await page.waitForTimeout(2500);
  const during = await page.evaluate(() => window.jaywalk.walkerPosition());
  await touch("touchEnd", go);
  await page.context().close();
  const moved = Math.hypot(during[0] - before[0], during[2] - before[2]);
  expect(moved > 0.3, `the figure moved ${moved.toFixed(2)} m while GO was held`);
  return `moved ${moved.toFixed(2)} m in 2.5 s`;
});

check("the safe bot wins 0-1, and a reload resumes the stored level (0-2)", async () => {
  const page = await openPage("?level=0-1&bot=safe&seed=1&save=1&stats=1");
  const { result, stats } = await resultOf(page);
  expect(result.level === "0-1" && result.result === "win", "0-1 gave " + JSON.stringify(result));
  expect(stats && stats.first_frame_ms > 0 && stats.frame_ms_median > 0, "no stats line: " + JSON.stringify(stats));
  // The win's progress reaches IndexedDB before the page is opened again.
  await page.waitForFunction(() => Number(document.body.dataset.saved || 0) >= 1, null, { timeout: 30000 });
  await page.goto(base);
  await page.waitForFunction(() => window.jaywalk && Module.calledRun && window.jaywalk.level() === "0-2",
                             null, { timeout: 120000, polling: 500 })
    .catch(async () => { throw new Error("after the reload the page plays " + await page.evaluate(() => window.jaywalk.level())); });
  await page.context().close();
  return `${JSON.stringify(result)} ${JSON.stringify(stats)}`;
});

check("the human bot wins 0-2 with seed 1", async () => {
  const page = await openPage("?level=0-2&bot=human&seed=1");
  const { result } = await resultOf(page);
  await page.context().close();
  expect(result.level === "0-2" && result.result === "win", "0-2 gave " + JSON.stringify(result));
  return JSON.stringify(result);
});

check("a 360x640 picture of 0-1 shows the street, the figure and the controls", async () => {
  const page = await openPage("?level=0-1&bot=safe&seed=1&frames=420");
  await page.waitForFunction(() => document.body.dataset.finished !== undefined, null, { timeout: 400000, polling: 500 });
  const web = path.join(shots, "web-0-1.png");
  await page.locator("#canvas").screenshot({ path: web });
  const desktopBin = opt("--desktop");
  let desktop = null;
  if (desktopBin) {
    desktop = path.join(shots, "desktop-0-1.png");
    const run = process.env.DISPLAY ? [desktopBin] : ["xvfb-run", "-a", desktopBin];
    execFileSync(run[0], [...run.slice(1), "shot", "--level", "0-1", "--frames", "420", "--bot", "--size", "360x640",
                          "--out", desktop], { stdio: ["ignore", "ignore", "inherit"] });
  }
  // Compared in the browser: both pictures made small (a figure a little to one side must not
  // count), then the mean difference per channel, against the same for a blank picture.
  const measure = await page.evaluate(async ([a, b]) => {
    const load = (src) => new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = src; });
    const pixels = (img) => {
      const c = document.createElement("canvas"); c.width = 45; c.height = 80;
      const g = c.getContext("2d"); g.imageSmoothingQuality = "high";
      if (img) g.drawImage(img, 0, 0, 45, 80); else { g.fillStyle = "#808080"; g.fillRect(0, 0, 45, 80); }
      return g.getImageData(0, 0, 45, 80).data;
    };
    const diff = (p, q) => { let s = 0, n = 0; for (let i = 0; i < p.length; i += 4) for (let k = 0; k < 3; ++k) { s += Math.abs(p[i + k] - q[i + k]); ++n; } return s / n; };
    const spread = (p) => { let s = 0, s2 = 0, n = 0; for (let i = 0; i < p.length; i += 4) for (let k = 0; k < 3; ++k) { s += p[i + k]; s2 += p[i + k] ** 2; ++n; } return Math.sqrt(s2 / n - (s / n) ** 2); };
    const w = pixels(await load(a));
    const d = b ? pixels(await load(b)) : null;
    return { spread: spread(w), toDesktop: d ? diff(w, d) : null, blankToDesktop: d ? diff(pixels(null), d) : null };
  }, [`data:image/png;base64,${fs.readFileSync(web).toString("base64")}`,
      desktop ? `data:image/png;base64,${fs.readFileSync(desktop).toString("base64")}` : null]);
  await page.context().close();
  expect(measure.spread > 30, `the picture is nearly uniform (spread ${measure.spread.toFixed(1)})`);
  if (measure.toDesktop !== null)
    expect(measure.toDesktop < 18 && measure.toDesktop < measure.blankToDesktop / 3,
           `the picture is ${measure.toDesktop.toFixed(1)} from the desktop's (a blank one: ${measure.blankToDesktop.toFixed(1)})`);
  return `spread ${measure.spread.toFixed(1)}, difference to the desktop's ${measure.toDesktop?.toFixed(1)} ` +
         `(a blank picture's ${measure.blankToDesktop?.toFixed(1)}); pictures in ${shots}`;
});

let passed = 0;
for (const run of checks) passed += (await run()) ? 1 : 0;
await browser.close();
server.close();
console.log(`web: ${passed} of ${checks.length} checks passed`);
process.exit(passed === checks.length ? 0 : 1);
