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
// Console errors matching `expected` are the test's own to check, not problems.
async function openGame(context, query = '', expected = null) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error' && !(expected && expected.test(m.text()))) problems.push(`console error: ${m.text()}`);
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
function compareCanvas(page, png, near, rect = null) {
  return page.evaluate(
    async ({ data, near, rect }) => {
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
      const r = rect || { x: 0, y: 0, w: game.width, h: game.height };
      const a = game.getContext('2d').getImageData(r.x, r.y, r.w, r.h).data;
      const b = rc.getImageData(r.x, r.y, r.w, r.h).data;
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
    { data: png.toString('base64'), near, rect },
  );
}

// The native game headless on the same script, seed and data folder name.
// A null scene: where the game opens.
function nativeRun(name, scene, script) {
  const data = path.join(tmp, `native-${name}`);
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(path.join(tmp, `${name}.txt`), script);
  return execFileSync(nativeProgram, ['--headless', '--seed', '1', '--offline', ...(scene ? ['--scene', scene] : []),
    '--data', data, '--script', path.join(tmp, `${name}.txt`)], { encoding: 'utf8', maxBuffer: 64 << 20 });
}

test('the first Main_Menu frame matches the native headless one', async (t) => {
  const context = await newContext();
  try {
    // One frame, then the run ends and the canvas keeps that frame.
    const page = await openGame(context, '?seed=1&offline&script=' + encodeURIComponent('frames 1\n'));
    await waitForLine(page, 'First frame shown');
    await waitForLine(page, 'Run ended with status 0');

    const shot = nativeRun('first', 'Main_Menu', `frames 1\nscreenshot ${path.join(tmp, 'first.png')}\n`);

    // Drawn by the same code; the page's first frame stands for the real time
    // since its window opened, not 1/60 s, so what moves may be a little apart
    // (measured: no pixel more than 24 levels apart, mean difference 0.05).
    const diff = await compareCanvas(page, fs.readFileSync(path.join(tmp, 'first.png')), 24);
    t.diagnostic(`pixels more than 24 levels apart: ${((diff.far || 0) * 100).toFixed(3)} %, mean difference ${(diff.mean || 0).toFixed(3)}`);
    assert.equal(diff.size, undefined, `canvas size: ${diff.size}`);
    assert.ok(diff.far <= 0.005, `${(diff.far * 100).toFixed(2)} % of the pixels differ (mean ${diff.mean.toFixed(2)})`);
    assert.ok(diff.mean <= 0.5, `mean channel difference ${diff.mean.toFixed(2)}`);
  } finally {
    await context.close();
  }
});

// Plays a replay script (tests/replays) on a stepped page with real touches:
// a press is a finger down (or a move while one is down), a release lifts it,
// a tap touches the named object's centre for one frame. With `until` ([key,
// value]) it stops at the frame whose save stores that value; true if it did.
async function playByTouch(page, script, until = null) {
  const cdp = await page.context().newCDPSession(page);
  const css = (x, y) => ({ x: Number(x), y: 640 - Number(y), id: 1 });
  let down = false;
  const touch = (type, at) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: at ? [at] : [] });
  const frames = (n) => page.evaluate(({ n, until }) => {
    for (let i = 0; i < n; i++) {
      const saves = Module.prefsSaves;
      Module.frames(1);
      if (until && Module.prefsSaves !== saves &&
          JSON.parse(FS.readFile('/prefs/prefs.json', { encoding: 'utf8' }))[until[0]] === until[1]) return true;
    }
    return false;
  }, { n, until });
  for (const line of script.split('\n')) {
    const [cmd, a, b] = line.replace(/#.*/, '').trim().split(/\s+/);
    if (cmd === 'frames' || cmd === 'wait') {
      if (await frames(cmd === 'frames' ? Number(a) : Math.ceil(Number(a) * 60))) return true;
    } else if (cmd === 'press') {
      await touch(down ? 'touchMove' : 'touchStart', css(a, b));
      down = true;
    } else if (cmd === 'move') {
      if (down) await touch('touchMove', css(a, b));
    } else if (cmd === 'release') {
      if (down) await touch('touchEnd');
      down = false;
    } else if (cmd === 'tap') {
      const at = await page.evaluate((name) => Module.tapPoint(name), a);
      assert.ok(at, `no object ${a} to tap`);
      const [x, y] = at.split(' ').map(Number);
      await touch('touchStart', { x, y, id: 2 });
      await frames(1);
      await touch('touchEnd');
      if (await frames(1)) return true;
    }
  }
  return false;
}

// A real touch on the named object's centre, down for a frame and up for one.
async function tapByTouch(page, name) {
  const cdp = await page.context().newCDPSession(page);
  const at = await page.evaluate((n) => Module.tapPoint(n), name);
  assert.ok(at, `no object ${name} to tap`);
  const [x, y] = at.split(' ').map(Number);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 3 }] });
  await page.evaluate(() => Module.frames(1));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.evaluate(() => Module.frames(1));
  await cdp.detach();
}

// Frames of a stepped page in real time's pace (the server answers in real
// time) until `done()` holds in the page; false after `seconds`.
async function framesUntil(page, done, arg, seconds = 15, step = 2) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    await page.evaluate((n) => Module.frames(n), step);
    if (await page.evaluate(done, arg)) return true;
    await new Promise((r) => setTimeout(r, 16));
  }
  return false;
}

async function startedPage(context, query, expected = null) {
  const page = await openGame(context, query, expected);
  await page.waitForFunction(() => Module.started === true, null, { timeout: 20000 });
  return page;
}

test('Level_1 played to three stars by touch keeps its stars over a reload right after its end', async () => {
  const context = await newContext();
  try {
    const replay = fs.readFileSync(path.join(__dirname, '..', 'replays', 'Level_1.txt'), 'utf8');
    const page = await startedPage(context, '?scene=Level_1&seed=1&offline&step');
    // Reloaded in the very frame that saves the stars, their copy to IndexedDB only just begun.
    assert.ok(await playByTouch(page, replay, ['Level_1_Stars', 3]), 'no save of three stars');
    const saved = await page.evaluate(() => FS.readFile('/prefs/prefs.json', { encoding: 'utf8' }));
    const selection = 'frames 480\nprint prefs\n';
    page.lines = [];
    await page.goto(`${base}/dolphin.html?scene=Selection&seed=1&offline&step&script=` + encodeURIComponent(selection));
    await page.waitForFunction(() => Module.started === true, null, { timeout: 20000 });
    await page.evaluate(() => Module.frames(600));
    assert.ok(page.lines.includes('pref Level_1_Stars 3'), 'after the reload: ' + page.lines.join(' | '));

    // The same replay natively gives the three stars; the selection screen
    // natively from what the page had saved, once the buttons are in.
    assert.match(nativeRun('level1', 'Level_1', replay + 'print prefs\n'), /^pref Level_1_Stars 3$/m);
    fs.mkdirSync(path.join(tmp, 'native-selection'));
    fs.writeFileSync(path.join(tmp, 'native-selection', 'prefs.json'), saved);
    nativeRun('selection', 'Selection', selection + `screenshot ${path.join(tmp, 'selection.png')}\n`);
    const again = page;
    const png = fs.readFileSync(path.join(tmp, 'selection.png'));
    const whole = await compareCanvas(again, png, 24);
    assert.ok(whole.far <= 0.005, `${(whole.far * 100).toFixed(2)} % of the selection screen differs`);
    // Level 1's three gold stars, under its button.
    const stars = await compareCanvas(again, png, 24, { x: 370, y: 350, w: 130, h: 45 });
    assert.ok(stars.far <= 0.01, `${(stars.far * 100).toFixed(2)} % of level 1's stars differ`);
  } finally {
    await context.close();
  }
});

test('ads and promo icons come by fetch; a tapped ad leaves only through the gate, by window.open', async () => {
  const context = await newContext();
  try {
    // What the game opens is recorded, not opened.
    await context.addInitScript(() => {
      window.opened = [];
      window.open = (url, target, features) => {
        window.opened.push({ url, target, features });
        return null;
      };
    });
    const served = [];
    context.on('response', (r) => served.push(`${r.status()} ${new URL(r.url()).pathname}`));

    // The menu's promo icons: the feed, then each icon's picture.
    const menu = await startedPage(context, '?seed=1&step');
    assert.ok(await framesUntil(menu, () => true, null, 0.1));
    const icons = () => served.filter((s) => /^200 \/icons\/.*\.png$/.test(s)).length;
    for (let i = 0; i < 200 && icons() < 2; i++) await framesUntil(menu, () => true, null, 0.05);
    assert.ok(served.includes('200 /feed'), served.join(', '));
    assert.ok(icons() >= 2, served.join(', '));
    await menu.close();

    const page = await startedPage(context, '?scene=Ads_Test&seed=1&step');
    const seen = (text) => page.lines.some((l) => l.includes(text));
    await framesUntil(page, () => true, null, 0.5);
    await tapByTouch(page, 'BtnShowBanner');
    assert.ok(await framesUntil(page, () => !!Module.tapPoint('TestAdBannerCreative')), page.lines.join(' | '));

    // A wrong way out first: the gate closed opens nothing.
    await tapByTouch(page, 'TestAdBannerCreative');
    assert.ok(await framesUntil(page, () => /\d+ \+ \d+/.test(Module.text('gate_question'))), 'no gate');
    await tapByTouch(page, 'gate_close');
    await page.evaluate(() => Module.frames(10));
    assert.deepEqual(await page.evaluate(() => window.opened), []);

    // The right sum: the ad's https address in a new tab that cannot reach back.
    await tapByTouch(page, 'TestAdBannerCreative');
    assert.ok(await framesUntil(page, () => /\d+ \+ \d+/.test(Module.text('gate_question'))), 'no gate');
    const [a, b] = (await page.evaluate(() => Module.text('gate_question'))).match(/(\d+) \+ (\d+)/).slice(1).map(Number);
    for (const digit of String(a + b)) await tapByTouch(page, `gate_${digit}`);
    await page.evaluate(() => Module.frames(10));
    const opened = await page.evaluate(() => window.opened);
    assert.equal(opened.length, 1, JSON.stringify(opened));
    assert.equal(opened[0].url, 'https://example.com/test-ad?unit=test-banner');
    assert.match(opened[0].features, /noopener/);

    // The interstitial over everything, and its close control.
    await tapByTouch(page, 'BtnShowInterstitial');
    assert.ok(await framesUntil(page, () => !!Module.tapPoint('TestAdClose')), page.lines.join(' | '));
    await tapByTouch(page, 'TestAdClose');
    assert.ok(seen('HandleAdLoaded event received'));
    for (const creative of ['banner', 'interstitial'])
      assert.ok(served.includes(`200 /ads/creative/${creative}.png`), served.join(', '));
  } finally {
    await context.close();
  }
});

test('a second finger on the pool does not take over the first one\'s drag', async () => {
  const context = await newContext();
  try {
    // Natively: one finger down at (328, 240) from frame 31 to 90.
    const shot = path.join(tmp, 'one-finger.png');
    nativeRun('one-finger', 'Level_1', `frames 30\npress 328 240\nframes 60\nrelease 328 240\nframes 30\nscreenshot ${shot}\n`);

    // In the page the same finger, and another one down, moved and lifted on the far side meanwhile.
    const page = await startedPage(context, '?scene=Level_1&seed=1&offline&step');
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const frames = (n) => page.evaluate((n) => Module.frames(n), n);
    const first = { x: 328, y: 640 - 240, id: 1 };
    await frames(30);
    await touch('touchStart', [first]);
    await frames(20);
    await touch('touchStart', [first, { x: 800, y: 500, id: 2 }]);
    await frames(20);
    await touch('touchMove', [first, { x: 850, y: 560, id: 2 }]);
    await frames(10);
    await touch('touchMove', [first]);  // the second finger lifts
    await frames(10);
    await touch('touchEnd', []);
    await frames(30);
    const diff = await compareCanvas(page, fs.readFileSync(shot), 24);
    assert.ok(diff.far <= 0.005, `${(diff.far * 100).toFixed(2)} % of the level differs from the one-finger drag`);
  } finally {
    await context.close();
  }
});

test('a page of another shape letterboxes the game and draws its texts at that size', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 600 } });
  try {
    const page = await openGame(context, '?seed=1&offline');
    await waitForLine(page, 'First frame shown');
    await page.waitForTimeout(1500);  // the consent panel's texts are up
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [1100, 600]);
    // Texts not cooked at this scale come from SDL2_ttf, linked into the page.
    assert.deepEqual(page.lines.filter((l) => l.startsWith('Text:')), []);
    // The bands left and right of the 900 x 600 screen stay black.
    const band = await page.evaluate(() => {
      const d = Module.canvas.getContext('2d').getImageData(0, 0, 50, 600).data;
      return d.some((v, i) => i % 4 !== 3 && v !== 0);
    });
    assert.equal(band, false);
  } finally {
    await context.close();
  }
});

test('at devicePixelRatio 2 the canvas has twice the pixels, the 2x art, and taps and clicks land on their buttons', async (t) => {
  const context = await browser.newContext({ viewport: { width: 960, height: 640 }, deviceScaleFactor: 2, hasTouch: true });
  try {
    const page = await startedPage(context, '?seed=1&offline&step');
    await page.evaluate(() => Module.frames(90));  // the consent panel's texts are up
    const size = await page.evaluate(() => {
      const c = Module.canvas, r = c.getBoundingClientRect();
      return [c.width, c.height, r.width, r.height];
    });
    assert.deepEqual(size, [1920, 1280, 960, 640]);
    assert.ok(page.lines.includes('Canvas: 1920 x 1280 pixels, devicePixelRatio 2'), page.lines.join(' | '));
    // Every text is a cooked 2x one: none was rendered live.
    assert.deepEqual(page.lines.filter((l) => l.startsWith('Text:')), []);

    // The whole frame (not a corner of it), the same picture as the native 1x
    // one once halved (measured: 1.3 % of the pixels apart, the 2x art's finer
    // edges); and sharp: a 1x picture doubled has every 2 x 2 block of pixels
    // one colour (measured here: 4.3 % of the blocks are not).
    const shot = path.join(tmp, 'menu-90.png');
    nativeRun('menu-90', 'Main_Menu', `frames 90\nscreenshot ${shot}\n`);
    const seen = await page.evaluate(async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const half = document.createElement('canvas');
      half.width = 960;
      half.height = 640;
      const hc = half.getContext('2d');
      hc.drawImage(Module.canvas, 0, 0, 960, 640);
      const a = hc.getImageData(0, 0, 960, 640).data;
      hc.drawImage(img, 0, 0);
      const b = hc.getImageData(0, 0, 960, 640).data;
      let far = 0;
      for (let i = 0; i < a.length; i += 4)
        if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > 48) far++;
      const full = Module.canvas.getContext('2d').getImageData(0, 0, 1920, 1280).data;
      let blocks = 0, mixed = 0;
      const apart = (p, q) => Math.abs(full[p] - full[q]) > 16 || Math.abs(full[p + 1] - full[q + 1]) > 16 ||
        Math.abs(full[p + 2] - full[q + 2]) > 16;
      for (let y = 0; y < 1280; y += 2)
        for (let x = 0; x < 1920; x += 2, blocks++) {
          const p = (y * 1920 + x) * 4, below = p + 1920 * 4;
          if (apart(p, p + 4) || apart(p, below) || apart(p, below + 4)) mixed++;
        }
      return { far: far / (a.length / 4), mixed: mixed / blocks };
    }, fs.readFileSync(shot).toString('base64'));
    t.diagnostic(`halved frame: ${(seen.far * 100).toFixed(3)} % of the pixels more than 48 levels apart; blocks with detail: ${(seen.mixed * 100).toFixed(2)} %`);
    assert.ok(seen.far <= 0.02, `${(seen.far * 100).toFixed(2)} % of the halved frame differs from the native one`);
    assert.ok(seen.mixed >= 0.02, `only ${(seen.mixed * 100).toFixed(2)} % of the 2 x 2 blocks have detail`);

    // Taps by finger at CSS positions past the consent and the note; a
    // mouse's click on the play button opens the selection.
    for (const button of ['consent_yes', 'notice_ok']) {
      await tapByTouch(page, button);
      await page.evaluate(() => Module.frames(40));
    }
    const [x, y] = (await page.evaluate(() => Module.tapPoint('play'))).split(' ').map(Number);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.evaluate(() => Module.frames(2));
    await page.mouse.up();
    await page.evaluate(() => Module.frames(2));
    // The way to the selection waits in real time too: frames at its pace.
    assert.ok(await framesUntil(page, () => !!Module.tapPoint('level_1'), null, 15, 20), 'the play button did not open the selection');
  } finally {
    await context.close();
  }
});

test('the canvas has devicePixelRatio times its CSS pixels, up to the 2x art\'s size, and taps land on any of them', async () => {
  // [devicePixelRatio, page, canvas]: beyond 2 pixels a logical one the browser scales the rest.
  const table = [
    [1.5, [1100, 600], [1650, 900]],
    [3, [960, 640], [1920, 1280]],
    [2, [1280, 800], [2048, 1280]],
  ];
  for (const [ratio, [width, height], canvas] of table) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, hasTouch: true });
    try {
      const page = await startedPage(context, '?seed=1&offline&step');
      await page.evaluate(() => Module.frames(30));
      const what = `at ${ratio} on ${width} x ${height}`;
      assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), canvas, what);
      await tapByTouch(page, 'consent_yes');
      await page.evaluate(() => Module.frames(30));
      assert.equal(await page.evaluate(() => Module.tapPoint('consent_yes')), '', `${what}: the tap missed Accept`);
    } finally {
      await context.close();
    }
  }
});

test('F11 asks the browser for full screen, and the canvas refits to the page\'s new size', async () => {
  const context = await newContext();
  try {
    const page = await startedPage(context, '?seed=1&offline&step');
    const size = () => page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    await page.evaluate(() => Module.frames(2));
    await page.keyboard.press('F11');
    await page.evaluate(() => Module.frames(2));  // the game asks in its next frame
    await page.waitForFunction(() => document.fullscreenElement === Module.canvas, null, { timeout: 5000 });
    // Headless Chromium keeps the page's size in full screen: the screen's is given to it here.
    await page.setViewportSize({ width: 800, height: 600 });
    await page.evaluate(() => Module.frames(2));
    assert.deepEqual(await size(), [800, 600]);
    await page.keyboard.press('F11');
    await page.evaluate(() => Module.frames(2));
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
    await page.setViewportSize({ width: 960, height: 640 });
    await page.evaluate(() => Module.frames(2));
    assert.deepEqual(await size(), [960, 640]);
  } finally {
    await context.close();
  }
});

test('sound waits for the first tap: the music then starts from its beginning, and clicks sound', async (t) => {
  const context = await newContext();
  try {
    // A context at the mixer's own rate (no resampling), so what it plays is
    // compared sample by sample with the music's file.
    await context.addInitScript(() => {
      const Base = window.AudioContext;
      window.AudioContext = class extends Base {
        constructor(options) { super(Object.assign({ sampleRate: 44100 }, options)); }
      };
    });
    // A scripted press on a button (no user's gesture) clicks while the sound is held.
    const page = await openGame(context, '?seed=1&offline&script=' + encodeURIComponent('frames 30\ntap consent_yes\nwait 600\n'));
    await waitForLine(page, 'First frame shown');
    await page.waitForTimeout(1000);
    const errorsBefore = problems.length;
    const state = () => page.evaluate(() => Module.SDL2.audioContext.state);
    assert.equal(await state(), 'suspended');
    assert.equal(problems.length, errorsBefore);
    // Only the music waits; the click let go, not saved up for the first tap.
    assert.equal(await page.evaluate(() => Module.sounding()), 1);
    // What the mixer gives the browser from now on, left channel.
    await page.evaluate(() => {
      const node = Module.SDL2.audio.scriptProcessorNode, mix = node.onaudioprocess;
      window.heard = [];
      node.onaudioprocess = (e) => {
        mix(e);
        window.heard.push(...e.outputBuffer.getChannelData(0));
      };
    });

    // The first tap: the note for parents' OK, which clicks.
    const cdp = await context.newCDPSession(page);
    const ok = (await page.evaluate(() => Module.tapPoint('notice_ok'))).split(' ').map(Number);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: ok[0], y: ok[1], id: 1 }] });
    await page.waitForTimeout(150);  // a child's finger: the press, and its click, frames before the lift
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => window.heard.length >= 88200, null, { timeout: 10000 });
    assert.equal(await state(), 'running');
    const heard = await page.evaluate(() => window.heard.slice(0, 88200));
    const wav = (name) => page.evaluate((name) => Array.from(FS.readFile(`/game/sounds/${name}.wav`).subarray(44, 44 + 88200 * 4)), name);
    const samples = (bytes, step) => {
      const out = [];
      for (let i = 0; i + 1 < bytes.length; i += step) out.push(((bytes[i] | (bytes[i + 1] << 8)) << 16 >> 16) / 32768);
      return out;
    };
    const music = samples(await wav('music'), 4);  // 44.1 kHz stereo: its left channel
    const click = samples(await wav('click'), 2);  // 22.05 kHz mono: twice as many samples once played
    const span = click.length * 2;
    // The music at the one level that fits, from its first sample on the first
    // thing heard; less it, what is left is the tap's click, once, at full volume.
    const fit = (skip) => {
      let mm = 0, hm = 0;
      heard.forEach((h, i) => { if (i < skip || i >= skip + span) { mm += music[i] * music[i]; hm += h * music[i]; } });
      const gain = hm / mm, rest = heard.map((h, i) => h - gain * music[i]);
      let at = 0, most = 0, sum = 0;
      rest.forEach((v, i) => {
        sum += v * v - (i >= span ? rest[i - span] ** 2 : 0);
        if (sum > most) { most = sum; at = i + 1 - span; }
      });
      return { gain, rest, at: Math.max(0, at), most };
    };
    const { gain, rest, at, most } = fit(fit(-span).at);
    let clickEnergy = 0;
    for (const v of click) clickEnergy += 2 * v * v;
    const elsewhere = Math.max(...rest.filter((v, i) => i < at || i >= at + span).map(Math.abs));
    t.diagnostic(`music at ${gain.toFixed(3)} of full scale; the click ${(at / 44.1).toFixed(0)} ms after the sound started, at ${(most / clickEnergy).toFixed(3)} of its energy; elsewhere off by ${elsewhere.toFixed(4)}`);
    assert.ok(gain > 0.3 && elsewhere < 0.01, `the music is not heard from its beginning (gain ${gain}, off by ${elsewhere})`);
    assert.ok(Math.abs(most / clickEnergy - 1) < 0.15, `the tap's click is heard at ${(most / clickEnergy).toFixed(2)} of its energy`);
  } finally {
    await context.close();
  }
});

test('a damaged prefs.json in IndexedDB is kept aside and the game starts from defaults', async () => {
  const context = await newContext();
  const damaged = /Saved progress in \/prefs\/prefs.json is damaged/;
  try {
    const first = await startedPage(context, '?seed=1&offline&step');
    await first.evaluate(() => new Promise((done, fail) => {
      FS.writeFile('/prefs/prefs.json', '{"Level_1_Stars": 3, "Level_2": \u00ff garbage');
      FS.syncfs(false, (err) => (err ? fail(err) : done()));
    }));
    await first.close();

    const script = encodeURIComponent('frames 5\nprint prefs\n');
    const page = await startedPage(context, '?scene=Selection&seed=1&offline&step&script=' + script, damaged);
    await page.evaluate(() => Module.frames(10));
    assert.ok(page.lines.some((l) => damaged.test(l) && l.includes('kept it as /prefs/prefs.json.damaged-1')), page.lines.join(' | '));
    assert.ok(!page.lines.some((l) => l.startsWith('pref Level_1_Stars')), page.lines.join(' | '));
    await page.waitForFunction(() => !Module.prefsSyncing, null, { timeout: 10000 });
    await page.close();

    // Once more: the damaged copy kept in IndexedDB, the damaged file itself gone.
    const again = await startedPage(context, '?scene=Selection&seed=1&offline&step&script=' + script, damaged);
    await again.evaluate(() => Module.frames(10));
    assert.ok(!again.lines.some((l) => damaged.test(l)), again.lines.join(' | '));
    const files = await again.evaluate(() => FS.readdir('/prefs').filter((f) => !f.startsWith('.')).sort());
    assert.deepEqual(files.filter((f) => f.includes('damaged')), ['prefs.json.damaged-1']);
    assert.equal(await again.evaluate(() => FS.readFile('/prefs/prefs.json.damaged-1', { encoding: 'utf8' })),
      '{"Level_1_Stars": 3, "Level_2": \u00ff garbage');
  } finally {
    await context.close();
  }
});

test('a hidden tab holds the game still, as a minimised window does', async () => {
  const context = await newContext();
  try {
    const page = await openGame(context, '?seed=1&offline');
    await waitForLine(page, 'First frame shown');
    // The canvas's pixels half a second apart: the menu's bubbles and sun move.
    const changes = () => page.evaluate(async () => {
      const c = document.getElementById('canvas');
      const grab = () => c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const a = grab();
      await new Promise((r) => setTimeout(r, 500));
      const b = grab();
      let n = 0;
      for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
      return n;
    });
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    assert.ok((await changes()) > 0, 'the menu does not move while shown');
    await setHidden(true);
    await page.waitForTimeout(100);
    assert.equal(await changes(), 0);
    await setHidden(false);
    await page.waitForTimeout(100);
    assert.ok((await changes()) > 0, 'the menu does not move again once shown');
  } finally {
    await context.close();
  }
});

test('sounds and the other scale\'s art come after the first frame and are used once in', async (t) => {
  // Two packs held back until the test lets them go, so what the game does
  // before they arrive is seen, not raced.
  const context = await browser.newContext({ viewport: { width: 960, height: 640 } });
  const big = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
  try {
    const held = [];
    await context.route(/dolphin-(sounds|art2x)\.data$/, (route) => held.push(route));
    const page = await startedPage(context, '?seed=1&offline&step');
    // A page that was 1600 x 1000 from the start (its 2x art came first), a frame for each of the other's.
    const other = await startedPage(big, '?seed=1&offline&step');
    const frames = async (n) => {
      await page.evaluate((n) => Module.frames(n), n);
      await other.evaluate((n) => Module.frames(n), n);
    };
    const likeTheOther = async () => {
      const png = Buffer.from(await other.evaluate(() => Module.canvas.toDataURL('image/png').split(',')[1]), 'base64');
      return compareCanvas(page, png, 24);
    };
    const sounding = () => page.evaluate(() => Module.sounding());
    await frames(60);
    for (let i = 0; i < 100 && held.length < 1; i++) await page.waitForTimeout(20);
    assert.deepEqual(await page.evaluate(() => Module.packsState()), { art1x: 'in', sounds: 'fetching', art2x: 'waiting' });
    // The menu's music waits for its clip; nothing is told of it as missing.
    assert.equal(await sounding(), 0);

    // The page grows past the 2x threshold before that art is in: the 1x art
    // stands in, drawn at the 2x size (softer, the same picture).
    await page.setViewportSize({ width: 1600, height: 1000 });
    await frames(1);
    await page.waitForFunction(() => Module.canvas.width === 1600 && Module.canvas.height === 1000, null, { timeout: 5000 });
    await frames(59);
    const standIn = await likeTheOther();
    assert.ok(standIn.mean <= 3, `mean channel difference ${standIn.mean.toFixed(2)} with the 1x art standing in`);

    // Let them come, one pack at a time.
    const arrived = async (name) => {
      for (let i = 0; i < 200 && held.length; i++) {
        held.shift().continue();
        await page.waitForTimeout(20);
      }
      await page.waitForFunction((name) => Module.packsState()[name] === 'in', name, { timeout: 10000 });
    };
    await arrived('sounds');
    await frames(2);
    assert.equal(await sounding(), 1, 'the music did not start once its clip was in');
    await arrived('art2x');
    await frames(60);
    const diff = await likeTheOther();
    t.diagnostic(`mean difference from the page that had its 2x art first: ${standIn.mean.toFixed(2)} with the 1x art standing in, ` +
                 `${(diff.mean || 0).toFixed(3)} once the 2x art is in`);
    assert.equal(diff.size, undefined, `canvas size: ${diff.size}`);
    assert.ok(diff.far <= 0.005, `${(diff.far * 100).toFixed(2)} % of the 2x menu differs from a page that had its art first`);
    assert.ok(diff.mean < standIn.mean / 2, `the 2x art is not drawn: mean difference ${diff.mean.toFixed(2)}`);
    // Nothing was told as missing or failed on the way.
    assert.deepEqual(page.lines.filter((l) => /^Art:|^Audio: (can't|no clip)/.test(l)), []);
  } finally {
    await context.close();
    await big.close();
  }
});

// Every scene in assets/scenes opens in the page and shows its first frame;
// the levels then play their replays (tests/replays), the whole game too,
// through the scripted-run language in the page, as natively. Compared: every
// line the scripts print (saved keys, scenes, and the dolphin's place after
// every step, to three decimals), the same in both builds, line for line
// (measured: no difference anywhere, so the physics agree to that precision
// along every replay). Log lines are not, as the page logs more of its own.
// Four pages at once: the test takes about 40 s.
test('every scene shows its first frame, and the replays end in the page as they do natively', async (t) => {
  const replays = path.join(__dirname, '..', 'replays');
  const runs = fs.readdirSync(path.join(__dirname, '..', '..', 'assets', 'scenes'))
    .filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5)).sort()
    .map((scene) => [scene, scene])
    .concat([['Whole_Game', null]])
    .map(([name, scene]) => {
      const file = path.join(replays, `${name}.txt`);
      // A scene without a replay: a few seconds of it, then what it is and what it saved.
      const script = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : 'frames 180\nprint scene\nprint prefs\n';
      // The dolphin's place after every step too, as the digests take it.
      return { name, scene, script: script.replace(/^((?:frames|wait|tap)\b.*)$/gm, '$1\nprint fish') };
    });
  const printed = (lines) => lines.filter((l) => /^(pref|scene|object) /.test(l));
  for (const run of runs) run.native = printed(nativeRun(`scene-${run.name}`, run.scene, run.script).split('\n'));

  const play = async (run) => {
    const context = await newContext();
    try {
      // The script after '#': a replay is longer than the server takes in an address.
      const query = `?${run.scene ? `scene=${run.scene}&` : ''}seed=1&offline&step#script=` + encodeURIComponent(run.script);
      const page = await startedPage(context, query);
      await page.evaluate(() => Module.frames(1));
      assert.ok(page.lines.includes('First frame shown'), `${run.name}: ${page.lines.join(' | ')}`);
      // Something drawn, not a blank canvas.
      const colours = await page.evaluate(() => {
        const d = Module.canvas.getContext('2d').getImageData(0, 0, Module.canvas.width, Module.canvas.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length && seen.size < 64; i += 4 * 97) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        return seen.size;
      });
      assert.ok(colours >= 16, `${run.name}: its first frame has ${colours} colours`);
      // The script to its end: a stepped page's frames stop when the run ends.
      const frames = await page.evaluate(() => {
        let n = 0, ran;
        do n += (ran = Module.frames(600)); while (ran === 600 && n < 200000);
        return n;
      });
      assert.ok(frames < 200000, `${run.name}: the script did not end`);
      run.page = printed(page.lines);
      run.frames = frames;
    } finally {
      await context.close();
    }
  };
  // A few pages at once: each has its own WebAssembly instance and renderer process.
  const queue = runs.slice();
  await Promise.all(Array.from({ length: 4 }, async () => {
    for (let run; (run = queue.shift());) await play(run);
  }));

  for (const run of runs) {
    t.diagnostic(`${run.name}: ${run.frames} frames, ${run.page.length} lines printed`);
    assert.deepEqual(run.page, run.native, run.name);
  }
});

test('no console error or uncaught error anywhere in the run', () => {
  assert.deepEqual(problems, []);
});
