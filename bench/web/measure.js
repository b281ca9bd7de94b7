// The web build's figures in headless Chromium (Debian's, through
// playwright-core), against bare SDL2 programs built with the same toolchain:
//   node measure.js --page BUILD-WEB --server PROGRAM [--runs N] [--blocks N]
// 1. bytes transferred, as dolphin-testserver serves them (gzip), by a fresh
//    browser profile: what arrived by "First frame shown", and the whole page
//    once every later pack is in; at 1x (a 960 x 640 page) and at 2x (a
//    1600 x 1000 one, which draws the 2x art);
// 2. page load to "First frame shown", game and bare program alternated, each
//    in a fresh browser profile (nothing cached);
// 3. Level_8's drawn frame (its current frame drawn and put into the canvas
//    again, no step) against the bare program's frame of 30 rotated sprites,
//    both timed from inside the page, in alternated blocks.
// 4. the work the desktop does on worker threads and the page does in place
//    (engine/platform/web/inline_threads.cpp): the start (scene read, art
//    catalogue and atlases opened) and the first frame (its art decoded) of
//    the menu and of Level_8, against a later frame; and the frame in which
//    the music's clip, arrived, is read.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const pageDir = option('--page');
const serverProgram = option('--server');
const runs = Number(option('--runs', '7'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dolphin-web-bench-'));
  const urlFile = path.join(tmp, 'url');
  const server = spawn(serverProgram, ['--port', '0', '--url-file', urlFile, '--web', pageDir], { stdio: 'ignore' });
  for (let i = 0; i < 200 && !(fs.existsSync(urlFile) && fs.readFileSync(urlFile, 'utf8').trim()); i++)
    await new Promise((r) => setTimeout(r, 25));
  const base = fs.readFileSync(urlFile, 'utf8').trim();
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                          args: ['--no-sandbox', '--disable-gpu'] });
  try {
    // Every response's body as it came over the wire; the first frame's share
    // is what had arrived when it was shown.
    const transfer = async (viewport) => {
      const context = await browser.newContext({ viewport });
      const p = await context.newPage();
      const got = new Map();
      p.on('requestfinished', async (r) => {
        const sizes = await r.sizes().catch(() => null);
        if (sizes) got.set(new URL(r.url()).pathname.slice(1), { bytes: sizes.responseBodySize + sizes.responseHeadersSize, at: Date.now() });
      });
      const shown = p.waitForEvent('console', { predicate: (m) => m.text().includes('First frame shown'), timeout: 30000 });
      await p.goto(`${base}/dolphin.html?offline`, { waitUntil: 'commit' });
      await shown;
      const firstAt = Date.now();
      await p.waitForFunction(() => Module.packsState && Object.values(Module.packsState()).every((s) => s === 'in'), null, { timeout: 60000 });
      await p.waitForTimeout(200);  // the last response's sizes are in
      await context.close();
      const sum = (pick) => [...got.values()].filter(pick).reduce((n, g) => n + g.bytes, 0);
      const first = [...got].filter(([, g]) => g.at <= firstAt).map(([f]) => f);
      return { first: sum((g) => g.at <= firstAt), all: sum(() => true), firstFiles: first, later: [...got.keys()].filter((f) => !first.includes(f)) };
    };
    const raw = (f) => fs.statSync(path.join(pageDir, f)).size;
    for (const [what, viewport] of [['1x', { width: 960, height: 640 }], ['2x', { width: 1600, height: 1000 }]]) {
      const t = await transfer(viewport);
      const mb = (n) => (n / 1e6).toFixed(2);
      console.log(`transfer at ${what}: first frame ${mb(t.first)} MB as served (target 4 MB; ${t.firstFiles.join(', ')}; ` +
                  `${mb(t.firstFiles.reduce((n, f) => n + raw(f), 0))} MB as files)`);
      console.log(`transfer at ${what}: whole page ${mb(t.all)} MB as served; after the first frame: ${t.later.join(', ')}`);
    }

    // A stepped page shows no frame until asked: it is ready once started.
    const open = async (url, stepped = false, given = null) => {
      const context = given || (await browser.newContext({ viewport: { width: 960, height: 640 } }));
      const p = await context.newPage();
      const shown = stepped ? null : p.waitForEvent('console', { predicate: (m) => m.text().includes('First frame shown'), timeout: 30000 });
      const t0 = Date.now();
      await p.goto(url, { waitUntil: 'commit' });
      if (stepped) await p.waitForFunction(() => Module.started === true, null, { timeout: 30000 });
      else await shown;
      return { context, page: p, ms: Date.now() - t0 };
    };
    const game = [], bare = [];
    for (let i = 0; i < runs; i++) {
      for (const [list, url] of [[bare, `${base}/bench/web/bare_sdl.html`], [game, `${base}/dolphin.html?offline`]]) {
        const r = await open(url);
        list.push(r.ms);
        await r.context.close();
      }
    }
    console.log(`load to first frame: game ${median(game)} ms, bare ${median(bare)} ms, ratio ${(median(game) / median(bare)).toFixed(2)} ` +
                `(target 2; medians of ${runs}, alternated; game ${game.join(' ')}; bare ${bare.join(' ')})`);

    // Frames timed inside the page, ten at a time (the page's clock ticks
    // in tenths of a millisecond): a block's figure is the median of its
    // tens. The game's and the bare program's blocks alternate, both pages
    // open at once, so that a busy moment of the machine falls on both; the
    // figure is the median of the blocks' ratios.
    const timeBlock = (p, step, frames) => p.evaluate(({ step, frames }) => {
      const one = new Function(step);
      const ms = [];
      for (let i = 0; i < frames; i += 10) {
        const t = performance.now();
        for (let j = 0; j < 10; j++) one();
        ms.push((performance.now() - t) / 10);
      }
      ms.sort((a, b) => a - b);
      return ms[Math.floor(ms.length / 2)];
    }, { step, frames });
    const level = await open(`${base}/dolphin.html?scene=Level_8&seed=1&offline&step`, true);
    await level.page.evaluate(() => Module.frames(120));  // the level's start and its first tweens
    const sprites = await open(`${base}/bench/web/bare_sprites.html`);
    const drawn = [['Module.present()', level.page], ['Module._bare_frame()', sprites.page]];
    for (const [step, p] of drawn) await timeBlock(p, step, 60);  // warm-up
    const blocks = Number(option('--blocks', '9')), frames = 100;
    const levelMs = [], spritesMs = [], ratios = [];
    for (let i = 0; i < blocks; i++) {
      levelMs.push(await timeBlock(level.page, drawn[0][0], frames));
      spritesMs.push(await timeBlock(sprites.page, drawn[1][0], frames));
      ratios.push(levelMs[i] / spritesMs[i]);
    }
    const wholeMs = await timeBlock(level.page, 'Module.frames(1)', frames);
    await level.context.close();
    await sprites.context.close();
    const fixed = (xs) => xs.map((x) => x.toFixed(2)).join(' ');
    console.log(`Level_8 drawn frame: ${median(levelMs).toFixed(2)} ms (with its step ${wholeMs.toFixed(2)} ms), bare 30 ` +
                `rotated sprites ${median(spritesMs).toFixed(2)} ms, ratio ${median(ratios).toFixed(2)} ` +
                `(${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}; target 1; median of ${blocks} ` +
                `alternated blocks' ratios, each block the median of ${frames} frames in tens, software canvas; ` +
                `ratios ${fixed(ratios)})`);
    // The start timed inside the page: Module.dolphinStart wrapped as the page sets it.
    const timedStart = () => {
      let kept;
      Object.defineProperty(window, 'Module', {
        configurable: true,
        get: () => kept,
        set: (m) => {
          kept = m;
          const start = m.dolphinStart;
          m.dolphinStart = function () {
            const t = performance.now();
            start.apply(this, arguments);
            window.startMs = performance.now() - t;
          };
        },
      });
    };
    const inPlace = async (scene) => {
      const starts = [], firsts = [], laters = [], musics = [];
      for (let i = 0; i < runs; i++) {
        const context = await browser.newContext({ viewport: { width: 960, height: 640 } });
        await context.addInitScript(timedStart);
        const held = [];
        await context.route(/dolphin-sounds\.data$/, (route) => held.push(route));
        const p = (await open(`${base}/dolphin.html?scene=${scene}&seed=1&offline&step`, true, context)).page;
        // A frame's time, and of it the work meant for workers.
        const frameMs = () => p.evaluate(() => {
          const inPlace = () => Module.ccall('dolphin_in_place_ms', 'number', [], []);
          const t = performance.now(), w = inPlace();
          Module.frames(1);
          return [performance.now() - t, inPlace() - w];
        });
        starts.push(await p.evaluate(() => [window.startMs, Module.ccall('dolphin_in_place_ms', 'number', [], [])]));
        firsts.push(await frameMs());
        await frameMs();
        laters.push(await frameMs());
        while (!held.length) await p.waitForTimeout(10);
        held.shift().continue();
        await p.waitForFunction(() => Module.packsState().sounds === 'in', null, { timeout: 10000 });
        musics.push(await frameMs());
        await context.close();
      }
      const f = (xs) => `${median(xs.map((x) => x[0])).toFixed(1)} ms (in place ${median(xs.map((x) => x[1])).toFixed(1)})`;
      console.log(`${scene}: start ${f(starts)}, first frame ${f(firsts)}, a later frame ${f(laters)}, ` +
                  `the frame the music's clip arrives in ${f(musics)} (medians of ${runs}, stepped page)`);
    };
    await inPlace('Main_Menu');
    await inPlace('Level_8');
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
