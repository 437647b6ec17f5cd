#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the board in the browser against the real server: the time from
// opening the page to the start board drawn, the time from dropping a piece
// to the engine's answer on the board less the engine's search, and what 8
// sessions playing at once cost the server and the engines in memory and
// CPU. Not part of the test suite; it needs the release build and the
// built page (make release && make web), and a run takes about a minute.
//
//   tools/board_benchmark.mjs [--loads 10] [--moves 20] [--sessions 8]
//                             [--seconds 20] [--move-time 0.2]
//
// --loads: page loads measured; --moves: moves of a person measured, the
// engine searching for the page's smallest move time (0.05 s); --sessions,
// --seconds, --move-time: the sessions playing at once, how long they play
// and the engine's move time there. VORN_SERVE names another server binary,
// CHROMIUM another browser.
//
// The page is watched from outside, through a script playwright runs in it
// before the page's own: it stamps every WebSocket frame sent and received,
// every mouse button release, and the first pieces put on the board, on the
// page's clock (performance.now(), zero at the start of the navigation).
// The search left out of a move's time is the time from sending "go" to
// receiving "bestmove"; the engine's own last "info ... time" is shown
// beside it, not left out, as that line can come well before the end.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { parseArgs } from 'node:util';
import * as h from '../web/test/helpers.mjs';

const { values: arg } = parseArgs({
  options: {
    loads: { type: 'string', default: '10' },
    moves: { type: 'string', default: '20' },
    sessions: { type: 'string', default: '8' },
    seconds: { type: 'string', default: '20' },
    'move-time': { type: 'string', default: '0.2' },
  },
});
const loads = Number(arg.loads), moves = Number(arg.moves), sessions = Number(arg.sessions);
const seconds = Number(arg.seconds), moveTime = Number(arg['move-time']);
const SMALLEST_MOVE_TIME = 0.05;

// Runs in the page before its scripts.
function instrument() {
  const marks = { sent: [], received: [], drops: [], drawn: undefined };
  window.benchMarks = marks;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      // Registered before the page's own handler, so it stamps the frame's arrival.
      this.addEventListener('message', e => marks.received.push([performance.now(), String(e.data)]));
    }
    send(line) {
      marks.sent.push([performance.now(), String(line)]);
      super.send(line);
    }
  };
  addEventListener('mouseup', () => marks.drops.push(performance.now()), true);
  const drawn = new MutationObserver(() => {
    if (document.querySelector('cg-board piece')) { marks.drawn = performance.now(); drawn.disconnect(); }
  });
  drawn.observe(document, { childList: true, subtree: true });
}

const median = xs => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const worst = xs => Math.max(...xs);
const ms = x => (x === undefined || Number.isNaN(x) ? '-' : x.toFixed(1));
const header = () => console.log(`  ${''.padEnd(44)} ${'median'.padStart(8)} ${'worst'.padStart(8)}`);
const row = (name, xs) => console.log(`  ${name.padEnd(44)} ${ms(median(xs)).padStart(8)} ${ms(worst(xs)).padStart(8)}`);
const sleep = t => new Promise(ok => setTimeout(ok, t));

function children(pid) {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return []; // pgrep exits with 1 when there is none
  }
}

async function waitChildren(pid, count) {
  for (let i = 0; i < 100 && children(pid).length !== count; ++i) await sleep(50);
  if (children(pid).length !== count) throw new Error(`the server has ${children(pid).length} engines, not ${count}`);
}

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// RSS in KiB and CPU (user + system) in seconds of one process.
function usage(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const rss = Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]);
  // The fields after the command name, which is in parentheses and may hold blanks.
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { rss, cpu: (Number(fields[11]) + Number(fields[12])) / ticksPerSecond };
}

// The moves the person may make with one drag: the engine's legal moves
// whose square pair names no other move (those would open the chooser).
const dragMoves = page => page.evaluate(() => {
  const g = window.vorn.game;
  const list = g.states[g.moves.length].moves;
  return list.filter(m => list.filter(n => n.from === m.from && n.to === m.to).length === 1).map(m => [m.from, m.to]);
});

// A small fixed-seed generator, so that each run plays the same first moves.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

// Plays one move of the person with a drag; resolves with the ply after it,
// or with null when the game is over and a new one was started.
async function personMoves(page, random) {
  const state = await page.evaluate(() => { const g = window.vorn.game; return { over: g.over, ply: g.moves.length }; });
  const choices = state.over ? [] : await dragMoves(page);
  if (!choices.length) {
    await h.startGame(page, '#new-game');
    return null;
  }
  const [from, to] = choices[Math.floor(random() * choices.length)];
  await h.drag(page, from, to);
  await page.waitForFunction(n => window.vorn.game.moves.length > n, state.ply);
  return state.ply + 1;
}

// Waits until the engine has answered the person's move, which reached
// the given ply, or the game is over, and the page has settled.
const waitAnswer = (page, ply) => page.waitForFunction(n => {
  const g = window.vorn.game;
  const settled = g.states[g.moves.length] && !window.vorn.search && g.view === g.moves.length;
  return settled && (g.moves.length > n || g.over);
}, ply, { timeout: 20000 });

async function pageLoads(ctx, url, serverPid) {
  const drawn = [], dom = [], firstFrame = [], uciok = [], readyok = [], firstState = [];
  for (let i = 0; i < loads; ++i) {
    const page = await h.newPage(ctx, instrument);
    await page.goto(url);
    await h.waitReady(page);
    const m = await page.evaluate(() => {
      const marks = window.benchMarks;
      const pieces = document.querySelectorAll('cg-board piece').length;
      const want = (window.vorn.cg.state.boardState || window.vorn.cg.state).pieces.size;
      return {
        drawn: marks.drawn, pieces, want,
        dom: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
        firstFrame: marks.received[0][0],
        uciok: marks.received.find(([, line]) => line === 'uciok')[0],
        readyok: marks.received.find(([, line]) => line === 'readyok')[0],
        firstState: marks.received.find(([, line]) => line.startsWith('gamestate '))[0],
      };
    });
    if (m.pieces !== m.want) throw new Error(`the start board shows ${m.pieces} pieces of ${m.want}`);
    drawn.push(m.drawn); dom.push(m.dom); firstFrame.push(m.firstFrame); uciok.push(m.uciok); readyok.push(m.readyok); firstState.push(m.firstState);
    await page.close();
    await waitChildren(serverPid, 0);
  }
  console.log(`\nOpening the page, ${loads} loads (a new tab and engine each; ms from navigation start)`);
  header();
  row('page loaded (DOMContentLoaded)', dom);
  row('first frame from the server (limits)', firstFrame);
  row('engine\'s "uciok" received', uciok);
  row('engine\'s "readyok" received', readyok);
  row('engine\'s start position received (gamestate)', firstState);
  row('board drawn (start pieces in the DOM)', drawn);
}

// Watches for the engine's answer to the person's move: resolves in the page
// (window.benchShown) when the board shows the piece of the engine's move on
// its destination, as chessground's state has it, at the given ply.
const watchAnswer = (page, ply) => page.evaluate(p => {
  window.benchShown = undefined;
  window.benchWatch?.disconnect();
  const board = document.getElementById('board');
  const shown = () => {
    const g = window.vorn.game;
    if (g.moves.length < p || board.dataset.ply !== String(p)) return false;
    const dest = g.moves[p - 1].slice(2, 4);
    const want = (window.vorn.cg.state.boardState || window.vorn.cg.state).pieces.get(dest);
    const el = [...board.querySelectorAll('cg-board piece')].find(e => e.cgKey === dest && !e.classList.contains('ghost') && !e.cgFading);
    return want && el && el.classList.contains(want.color) && el.classList.contains(want.role);
  };
  const observer = new MutationObserver(() => {
    if (shown()) { window.benchShown = performance.now(); observer.disconnect(); }
  });
  window.benchWatch = observer;
  observer.observe(board, { childList: true, subtree: true, attributes: true });
}, ply);

async function moveAnswers(ctx, url, serverPid) {
  const page = await h.newPage(ctx, instrument);
  await page.goto(url);
  await h.waitReady(page);
  await h.playSettings(page, { type: 'magician', side: 'white', moveTime: SMALLEST_MOVE_TIME });
  await h.startGame(page, '#new-game');
  const random = generator(20);
  const reacted = [], before = [], after = [], overhead = [], search = [], reported = [];
  while (before.length < moves) {
    const ply = await page.evaluate(() => window.vorn.game.moves.length);
    await page.evaluate(() => { const m = window.benchMarks; m.sent = []; m.received = []; m.drops = []; });
    await watchAnswer(page, ply + 2);
    if ((await personMoves(page, random)) === null) continue;
    await waitAnswer(page, ply + 1);
    const m = await page.evaluate(() => ({ ...window.benchMarks, shown: window.benchShown }));
    if (m.shown === undefined) continue; // the person's move ended the game
    const drop = m.drops[m.drops.length - 1];
    const go = m.sent.find(([, line]) => line.startsWith('go '))[0];
    const best = m.received.find(([, line]) => line.startsWith('bestmove'))[0];
    const times = m.received.filter(([, line]) => /^info .*\btime \d+/.test(line)).map(([, line]) => Number(/\btime (\d+)/.exec(line)[1]));
    const engineTime = times.length ? times[times.length - 1] : 0;
    reacted.push(m.sent[0][0] - drop);
    before.push(go - drop);
    after.push(m.shown - best);
    search.push(best - go);
    reported.push(engineTime);
    overhead.push(m.shown - drop - (best - go));
  }
  await page.close();
  await waitChildren(serverPid, 0);
  console.log(`\nDropping a piece, ${moves} moves (engine: go movetime ${SMALLEST_MOVE_TIME * 1000}; ms)`);
  header();
  row('drop -> the page\'s first query sent', reacted);
  row('drop -> "go" sent', before);
  row('search: "go" sent -> "bestmove" received', search);
  row('search: engine\'s last "info ... time"', reported);
  row('"bestmove" received -> engine\'s move drawn', after);
  row('drop -> move drawn, less "go".."bestmove"', overhead);
}

// Each session has a browser of its own, as the tabs of one browser that
// are not in front are throttled (their timers wait up to a second).
async function sessionsAtOnce(url, serverPid) {
  const browsers = await Promise.all(Array.from({ length: sessions }, () => h.startBrowser()));
  const pages = [];
  for (const ctx of browsers) {
    const page = await h.newPage(ctx);
    await page.goto(url);
    await h.waitReady(page);
    await h.playSettings(page, { type: 'magician', side: 'white', moveTime });
    await h.startGame(page, '#new-game');
    pages.push(page);
  }
  await waitChildren(serverPid, sessions);
  const engines = children(serverPid);
  const start = { server: usage(serverPid), engines: engines.map(usage), at: performance.now() };
  const deadline = start.at + seconds * 1000;
  let played = 0, games = 0;
  await Promise.all(pages.map(async (page, i) => {
    const random = generator(100 + i);
    while (performance.now() < deadline) {
      const ply = await personMoves(page, random);
      if (ply === null) { ++games; continue; }
      ++played;
      await waitAnswer(page, ply);
    }
  }));
  const end = { server: usage(serverPid), engines: engines.map(usage), at: performance.now() };
  const wall = (end.at - start.at) / 1000;
  await Promise.all(browsers.map(b => b.close()));
  console.log(`\n${sessions} sessions playing at once for ${wall.toFixed(1)} s (engine: go movetime ${moveTime * 1000}; ` +
    `${played} moves of the person, ${games} games ended and begun anew)`);
  console.log(`  ${'process'.padEnd(12)} ${'count'.padStart(5)} ${'RSS MiB'.padStart(9)} ${'MiB each'.padStart(9)} ${'CPU s'.padStart(8)} ${'CPU %'.padStart(7)}`);
  const line = (name, count, rss, cpu) => console.log(`  ${name.padEnd(12)} ${String(count).padStart(5)} ${(rss / 1024).toFixed(1).padStart(9)} ` +
    `${(rss / 1024 / count).toFixed(1).padStart(9)} ${cpu.toFixed(2).padStart(8)} ${((100 * cpu) / wall).toFixed(1).padStart(7)}`);
  const serverCpu = end.server.cpu - start.server.cpu;
  const engineRss = end.engines.reduce((a, u) => a + u.rss, 0);
  const engineCpu = end.engines.reduce((a, u, i) => a + u.cpu - start.engines[i].cpu, 0);
  line('vorn-serve', 1, end.server.rss, serverCpu);
  line('vorn', engines.length, engineRss, engineCpu);
  line('total', engines.length + 1, end.server.rss + engineRss, serverCpu + engineCpu);
  console.log('  (RSS at the end; CPU is user + system time over the period, CPU % of one core)');
}

const server = await h.startServer(['--max-sessions', String(Math.max(8, sessions))]);
const ctx = await h.startBrowser();
try {
  console.log(`Board benchmark: vorn-serve at ${server.origin}, headless chromium, ` +
    `${cpus().length} cores, load ${loadavg().map(x => x.toFixed(2)).join(' ')}`);
  await pageLoads(ctx, server.url, server.proc.pid);
  await moveAnswers(ctx, server.url, server.proc.pid);
  await sessionsAtOnce(server.url, server.proc.pid);
} finally {
  await ctx.close();
  await server.stop();
}
