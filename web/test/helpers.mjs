// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser tests share: a real vorn-serve on a free port, a headless
// Debian chromium driven by playwright-core, and the moves of a person on
// the board (clicks and drags on chessgroundx's squares).
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const buildDir = resolve(here, '..', '..', 'build');
export const serverPath = process.env.VORN_SERVE || join(buildDir, 'vorn-serve');
export const screenshotDir = join(buildDir, 'web-screenshots');

export const freePort = () => new Promise((ok, fail) => {
  const s = createServer();
  s.on('error', fail);
  s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
});

// Starts the server and resolves when it has printed the page's address.
export async function startServer(extra = []) {
  const port = await freePort();
  const proc = spawn(serverPath, ['--port', String(port), ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const url = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error('vorn-serve printed no address: ' + out)), 10000);
    const read = d => {
      out += d;
      const m = /http:\/\/\S+\?t=\S+/.exec(out);
      if (m) { clearTimeout(timer); ok(m[0]); }
    };
    proc.stdout.on('data', read);
    proc.stderr.on('data', d => { out += d; });
    proc.on('exit', code => { clearTimeout(timer); fail(new Error(`vorn-serve ended (${code}): ${out}`)); });
  });
  const u = new URL(url);
  return { proc, url, port, origin: u.origin, token: u.searchParams.get('t'),
    stop: () => new Promise(ok => { if (proc.exitCode !== null) return ok(); proc.once('exit', ok); proc.kill('SIGTERM'); }) };
}

const chromiumPath = () => process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

export async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'vorn-web-profile-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1200, height: 820 },
    acceptDownloads: true,
  });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// A new tab whose script errors are reported; init, where given, runs in
// the page before the page's own scripts (see playwright's addInitScript).
export async function newPage(ctx, init) {
  const page = await ctx.browser.newPage();
  page.on('pageerror', e => console.error('page error:', e.message));
  if (init) await page.addInitScript(init);
  return page;
}

// Opens the page and waits until the engine has set up the start board.
export async function openPage(ctx, url) {
  const page = await newPage(ctx);
  await page.goto(url);
  await waitReady(page);
  return page;
}

export const waitReady = page => page.waitForFunction(() => window.vorn && window.vorn.game.states[0] && document.querySelector('cg-board piece'), null, { timeout: 15000 });

// The pieces chessgroundx shows, as square -> "white s-piece".
export function piecesOnBoard(page) {
  return page.evaluate(() => {
    const out = {};
    for (const [key, p] of (window.vorn.cg.state.boardState || window.vorn.cg.state).pieces) out[key] = `${p.color} ${p.role}`;
    const shown = {};
    for (const el of document.querySelectorAll('cg-board piece')) {
      if (el.classList.contains('ghost') || el.cgFading) continue;
      shown[el.cgKey] = el.className.replace(/\s*(anim|dragging|fading)\b/g, '').trim();
    }
    return { state: out, shown };
  });
}

// The centre of a square in page coordinates, whichever way the board faces.
export async function squareCentre(page, square) {
  return page.evaluate(sq => {
    const rect = document.querySelector('cg-board').getBoundingClientRect();
    const white = window.vorn.cg.state.orientation === 'white';
    const file = sq.charCodeAt(0) - 97, rank = Number(sq[1]) - 1;
    const x = (white ? file : 7 - file) + 0.5, y = (white ? 7 - rank : rank) + 0.5;
    return { x: rect.left + (x * rect.width) / 8, y: rect.top + (y * rect.height) / 8 };
  }, square);
}

export async function drag(page, from, to) {
  const a = await squareCentre(page, from), b = await squareCentre(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

export async function click(page, from, to) {
  const a = await squareCentre(page, from), b = await squareCentre(page, to);
  await page.mouse.click(a.x, a.y);
  await page.mouse.click(b.x, b.y);
}

export const moveList = page => page.$$eval('#moves .move', els => els.map(e => e.firstChild.textContent));
export const plies = page => page.evaluate(() => window.vorn.game.moves.length);

// Waits until the person may move again (the engine has answered).
export const waitHumanTurn = (page, n) => page.waitForFunction(k => {
  const g = window.vorn.game;
  return g.moves.length >= k && g.states[g.moves.length] && !window.vorn.search && g.view === g.moves.length;
}, n, { timeout: 20000 });

export async function screenshot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, name + '.png') });
}

// Sets the play panel for the next game: its type and side where given, and
// a move time in seconds for the engine; the play panel stays open.
export async function playSettings(page, { type, side, moveTime }) {
  await page.click('.tabs button[data-panel=panel-play]');
  if (type) await page.selectOption('#game-type', type);
  if (side) await page.selectOption('#side', side);
  await page.selectOption('#time-mode', 'movetime');
  await page.fill('#move-time', String(moveTime));
}

export async function setUp(page, { type, fen, side = 'white', moveTime = 0.2 }) {
  await playSettings(page, { type, side, moveTime });
  await page.click('.tabs button[data-panel=panel-game]');
  await page.fill('#setup-fen', fen);
  await startGame(page, '#setup');
}

// Clicks a button that starts a game (new game, set up) and waits until
// that game is on the board.
export async function startGame(page, button) {
  const generation = await page.evaluate(() => window.vorn.game.generation);
  await page.click(button);
  await settled(page, generation);
}

// Waits until a game newer than the given one is on the board.
export async function settled(page, generation) {
  await page.waitForFunction(g => {
    const game = window.vorn.game;
    return game.generation > g && game.states[game.moves.length] && game.view === game.moves.length && document.body.dataset.shown === String(game.generation);
  }, generation);
}

export const fenShown = page => page.$eval('#fen', e => e.value);
