// The web build's figures in headless Chromium (Debian's, through
// playwright-core), against bare SDL2 programs built with the same toolchain:
//   node measure.js --page BUILD-WEB --server PROGRAM [--runs N]
// 1. transfer size of what the first Main_Menu frame needs, gzip -9 as a
//    server would send it;
// 2. page load to "First frame shown", game and bare program alternated, each
//    in a fresh browser profile (nothing cached);
// 3. Level_8's drawn frame (its current frame drawn and put into the canvas
//    again, no step) against the bare program's frame of 30 rotated sprites,
//    both timed from inside the page.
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

    // Frames timed inside the page, after a warm-up.
    const timeFrames = (p, step) => p.evaluate((step) => {
      const one = new Function(step);
      for (let i = 0; i < 60; i++) one();
      const ms = [];
      for (let i = 0; i < 300; i++) {
        const t = performance.now();
        one();
        ms.push(performance.now() - t);
      }
      ms.sort((a, b) => a - b);
      return ms[150];
    }, step);
    const level = await open(`${base}/dolphin.html?scene=Level_8&seed=1&offline&step`, true);
    await level.page.evaluate(() => Module.frames(120));  // the level's start and its first tweens
    const levelMs = await timeFrames(level.page, 'Module.present()');
    const wholeMs = await timeFrames(level.page, 'Module.frames(1)');
    await level.context.close();
    const sprites = await open(`${base}/bench/web/bare_sprites.html`);
    const spritesMs = await timeFrames(sprites.page, 'Module._bare_frame()');
    await sprites.context.close();
    console.log(`Level_8 drawn frame: ${levelMs.toFixed(2)} ms (with its step ${wholeMs.toFixed(2)} ms), bare 30 rotated ` +
                `sprites ${spritesMs.toFixed(2)} ms, ratio ${(levelMs / spritesMs).toFixed(2)} (target 1; medians of 300 frames, ` +
                `software canvas)`);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
