// The web build's figures in headless Chromium (Debian's, through
// playwright-core), against bare SDL2 programs built with the same toolchain:
//   node measure.js --page BUILD-WEB --server PROGRAM [--runs N] [--blocks N]
// 1. transfer size of what the first Main_Menu frame needs, gzip -9 as a
//    server would send it;
// 2. page load to "First frame shown", game and bare program alternated, each
//    in a fresh browser profile (nothing cached);
// 3. Level_8's drawn frame (its current frame drawn and put into the canvas
//    again, no step) against the bare program's frame of 30 rotated sprites,
//    both timed from inside the page, in alternated blocks.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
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
  const page = ['dolphin.html', 'dolphin.js', 'dolphin.wasm', 'dolphin.data'];
  let raw = 0, packed = 0;
  for (const f of page) {
    const bytes = fs.readFileSync(path.join(pageDir, f));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    packed += gz;
    console.log(`transfer ${f}: ${(bytes.length / 1e6).toFixed(2)} MB, gzip ${(gz / 1e6).toFixed(2)} MB`);
  }
  console.log(`transfer total: ${(raw / 1e6).toFixed(2)} MB, gzip ${(packed / 1e6).toFixed(2)} MB (target 4 MB)`);

  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dolphin-web-bench-'));
  const urlFile = path.join(tmp, 'url');
  const server = spawn(serverProgram, ['--port', '0', '--url-file', urlFile, '--web', pageDir], { stdio: 'ignore' });
  for (let i = 0; i < 200 && !(fs.existsSync(urlFile) && fs.readFileSync(urlFile, 'utf8').trim()); i++)
    await new Promise((r) => setTimeout(r, 25));
  const base = fs.readFileSync(urlFile, 'utf8').trim();
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                          args: ['--no-sandbox', '--disable-gpu'] });
  try {
    // A stepped page shows no frame until asked: it is ready once started.
    const open = async (url, stepped = false) => {
      const context = await browser.newContext({ viewport: { width: 960, height: 640 } });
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
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
