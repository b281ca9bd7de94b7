// The web build in a real headless Chromium (Debian's, driven by
// playwright-core), against dolphin-testserver serving the page, its ads and
// its feed from one origin. Run by CTest:
//   node browser_test.js --page DIR --server PROGRAM --native PROGRAM
// Exits 77 (CTest's skip) only when there is no chromium to run.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const pageDir = option('--page');
const serverProgram = option('--server');
const nativeProgram = option('--native');
const chromiumPath = option('--chromium', process.env.CHROMIUM || '/usr/bin/chromium');

if (!fs.existsSync(chromiumPath)) {
  console.log(`SKIP: no chromium at ${chromiumPath} (tools/install-deps.sh --web installs it)`);
  process.exit(77);
}
const { chromium } = require('playwright-core');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dolphin-web-'));
let server, base, browser;
// Every console error and uncaught error or rejection of every page, for the last test.
const problems = [];

before(async () => {
  const urlFile = path.join(tmp, 'url');
  server = spawn(serverProgram, ['--port', '0', '--url-file', urlFile, '--web', pageDir], { stdio: 'ignore' });
  for (let i = 0; i < 200 && !(fs.existsSync(urlFile) && fs.readFileSync(urlFile, 'utf8').trim()); i++)
    await new Promise((r) => setTimeout(r, 25));
  base = fs.readFileSync(urlFile, 'utf8').trim();
  browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--disable-gpu'] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  fs.rmSync(tmp, { recursive: true, force: true });
});

// A fresh browser profile's tab (its own IndexedDB) whose console is kept.
async function openGame(context, query = '') {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`uncaught: ${e.stack || e}`));
  await page.goto(`${base}/dolphin.html${query}`);
  return page;
}

function waitForLine(page, text, timeout = 20000) {
  if (page.lines.some((l) => l.includes(text))) return Promise.resolve();
  return page.waitForEvent('console', { predicate: (m) => m.text().includes(text), timeout });
}

function newContext() {
  return browser.newContext({ viewport: { width: 960, height: 640 }, hasTouch: true });
}

// Pixel difference between the game's canvas and a PNG: the share of pixels
// with any channel more than `near` apart, and the mean channel difference.
function compareCanvas(page, png, near) {
  return page.evaluate(
    async ({ data, near }) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const game = document.getElementById('canvas');
      if (game.width !== img.width || game.height !== img.height)
        return { size: `${game.width}x${game.height} against ${img.width}x${img.height}` };
      const ref = document.createElement('canvas');
      ref.width = img.width;
      ref.height = img.height;
      const rc = ref.getContext('2d');
      rc.drawImage(img, 0, 0);
      const a = game.getContext('2d').getImageData(0, 0, game.width, game.height).data;
      const b = rc.getImageData(0, 0, ref.width, ref.height).data;
      let far = 0, sum = 0;
      for (let i = 0; i < a.length; i += 4) {
        let most = 0;
        for (let c = 0; c < 3; c++) {
          const d = Math.abs(a[i + c] - b[i + c]);
          sum += d;
          most = Math.max(most, d);
        }
        if (most > near) far++;
      }
      return { far: far / (a.length / 4), mean: sum / (a.length / 4 * 3) };
    },
    { data: png.toString('base64'), near },
  );
}

test('the first Main_Menu frame matches the native headless one', async (t) => {
  const context = await newContext();
  try {
    // One frame, then the run ends and the canvas keeps that frame.
    const page = await openGame(context, '?seed=1&offline&script=' + encodeURIComponent('frames 1\n'));
    await waitForLine(page, 'First frame shown');
    await waitForLine(page, 'Run ended with status 0');

    const shot = path.join(tmp, 'native.png');
    fs.writeFileSync(path.join(tmp, 'first.txt'), `frames 1\nscreenshot ${shot}\n`);
    fs.mkdirSync(path.join(tmp, 'native-data'), { recursive: true });
    execFileSync(nativeProgram, ['--headless', '--seed', '1', '--offline', '--data', path.join(tmp, 'native-data'),
      '--script', path.join(tmp, 'first.txt')], { stdio: 'ignore' });

    // Drawn by the same code; the page's first frame stands for the real time
    // since its window opened, not 1/60 s, so what moves may be a little apart
    // (measured: no pixel more than 24 levels apart, mean difference 0.05).
    const diff = await compareCanvas(page, fs.readFileSync(shot), 24);
    t.diagnostic(`pixels more than 24 levels apart: ${((diff.far || 0) * 100).toFixed(3)} %, mean difference ${(diff.mean || 0).toFixed(3)}`);
    assert.equal(diff.size, undefined, `canvas size: ${diff.size}`);
    assert.ok(diff.far <= 0.005, `${(diff.far * 100).toFixed(2)} % of the pixels differ (mean ${diff.mean.toFixed(2)})`);
    assert.ok(diff.mean <= 0.5, `mean channel difference ${diff.mean.toFixed(2)}`);
  } finally {
    await context.close();
  }
});

test('no console error or uncaught error anywhere in the run', () => {
  assert.deepEqual(problems, []);
});
