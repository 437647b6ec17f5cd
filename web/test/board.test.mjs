// SPDX-License-Identifier: GPL-3.0-or-later
// The board page in a real browser against the real server and engine:
// each case plays as a person does, by drags and clicks, and checks what the
// page shows (pieces on squares, the move list, its messages).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import * as h from './helpers.mjs';

let server, ctx, page;

before(async () => {
  server = await h.startServer();
  ctx = await h.startBrowser();
  page = await h.openPage(ctx, server.url);
  if (process.env.VORN_WEB_DEBUG) page.on('console', m => console.log('console:', m.text()));
});
after(async () => { await ctx?.close(); await server?.stop(); });

const pieceAt = async sq => (await h.piecesOnBoard(page)).state[sq];

describe('start boards', () => {
  it('draws each of the five game types from the engine and saves a screenshot', async () => {
    const starts = {
      basic: { e1: 'white w-piece', b7: 'black k-piece', e2: 'white f-piece' },
      magician: { e2: 'white m-piece', b1: undefined, b8: 'black f-piece' },
      powermagician: { e2: 'white h-piece', d7: 'black h-piece' },
      rescuegeneral: { e1: 'white h-piece', d7: 'black w-piece' },
      rescuevorn: { d2: 'white h-piece', g2: undefined, b7: undefined },
    };
    for (const [type, expect] of Object.entries(starts)) {
      await page.click('.tabs button[data-panel=panel-play]');
      await page.selectOption('#game-type', type);
      await page.selectOption('#side', 'both');
      const generation = await page.evaluate(() => window.vorn.game.generation);
      await page.click('#new-game');
      await h.settled(page, generation);
      await page.waitForTimeout(300);
      const board = await h.piecesOnBoard(page);
      for (const [sq, piece] of Object.entries(expect)) assert.equal(board.state[sq], piece, `${type} ${sq}`);
      for (const [sq, piece] of Object.entries(board.state))
        for (const word of piece.split(' ')) assert.match(board.shown[sq] || '', new RegExp(`\\b${word}\\b`), `${type}: ${sq} drawn`);
      await h.screenshot(page, `start-${type}`);
    }
    // The siege towers of the two siege games, as the FEN's siege fields give them.
    assert.match(await page.$eval('.siege-layer [data-square=h5]', e => e.className), /tower/);
    assert.match(await page.$eval('.siege-layer [data-square=a3]', e => e.className), /tower/);
    assert.match(await page.$eval('.siege-layer [data-square=a1]', e => e.className), /dropoff-white/);
  });
});

describe('playing', () => {
  it('plays a whole game against the engine to its end, with the reason on the board', async () => {
    // Black has a lone leader against a strong white army; the engine plays White.
    await h.setUp(page, { type: 'basic', fen: '7k/8/8/5W2/8/8/WW6/K7 b 0 1', side: 'black', moveTime: 0.1 });
    for (let turn = 0; turn < 40; turn++) {
      await page.waitForFunction(() => { const g = window.vorn.game; return g.over || (!window.vorn.search && g.states[g.moves.length]); }, null, { timeout: 20000 });
      if (await page.evaluate(() => window.vorn.game.over)) break;
      const m = await page.evaluate(() => { const g = window.vorn.game; return g.states[g.moves.length].moves[0]; });
      const before = await h.plies(page);
      await h.drag(page, m.from, m.to);
      await page.waitForFunction(n => window.vorn.game.moves.length > n, before);
    }
    const result = await page.$eval('#result', e => ({ text: e.textContent, hidden: e.hidden, status: e.dataset.status }));
    assert.equal(result.hidden, false);
    assert.match(result.text, /White wins|Draw/);
    assert.notEqual(result.status, 'playing');
    const state = await page.evaluate(() => { const g = window.vorn.game; return g.states[g.moves.length]; });
    assert.ok(result.text.includes(state.reason), 'the engine\'s reason is shown');
    assert.equal((await h.moveList(page)).length, await h.plies(page));
    assert.ok(await h.plies(page) >= 2, 'both sides moved');
  });

  it('refuses a drop on a square that is no legal destination', async () => {
    await h.setUp(page, { type: 'magician', fen: 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1', side: 'both' });
    const before = await h.piecesOnBoard(page);
    await h.drag(page, 'g4', 'c4'); // an archer cannot go there
    await page.waitForTimeout(300);
    assert.deepEqual((await h.piecesOnBoard(page)).state, before.state);
    assert.equal(await h.plies(page), 0);
    await h.drag(page, 'g4', 'g5');
    await page.waitForFunction(() => window.vorn.game.moves.length === 1 && window.vorn.game.states[1]);
    assert.equal(await pieceAt('g5'), 'white a-piece');
    assert.equal(await pieceAt('g4'), undefined);
    assert.deepEqual(await h.moveList(page), ['Agg5']);
  });

  // Moves that change a piece: what the board shows after each is the
  // engine's FEN. A sword reaching the enemy base may promote or stay a
  // sword: the same two squares name both moves, and the page asks which.
  const promotionChoice = ['Promote to warrior', 'Stay a sword'];
  const changes = [
    { name: 'a promotion on the enemy base', type: 'magician', fen: '4k3/8/1S6/8/8/8/8/7K w 0 1', from: 'b6', to: 'a7', choices: promotionChoice, choose: 'b6a7w', shot: 'move-choice', after: { a7: 'white w-piece', b6: undefined } },
    { name: 'a declined promotion', type: 'magician', fen: '4k3/8/1S6/8/8/8/8/7K w 0 1', from: 'b6', to: 'a7', choices: promotionChoice, choose: 'b6a7s', after: { a7: 'white s-piece', b6: undefined } },
    { name: 'a demotion', type: 'magician', fen: '4k3/8/8/3w4/3M4/8/8/7K w 0 1', from: 'd4', to: 'd5', after: { d4: 'white m-piece', d5: 'black a-piece' } },
    { name: 'an exchange', type: 'rescuegeneral', fen: '4k3/8/8/8/8/2MW4/8/7K w 0 1 c3', from: 'c3', to: 'd3', after: { c3: 'white h-piece', d3: 'white a-piece' } },
  ];
  for (const c of changes) {
    it(`shows ${c.name} as the engine makes it, asking only where the squares name several moves`, async () => {
      await h.setUp(page, { type: c.type, fen: c.fen, side: 'both' });
      await h.click(page, c.from, c.to);
      if (c.choices) {
        await page.waitForSelector('#chooser:not([hidden]) .choice');
        const names = await page.$$eval('#chooser .choice[data-move]', els => els.map(e => e.firstChild.textContent));
        assert.deepEqual(names, c.choices);
        if (c.shot) await h.screenshot(page, c.shot);
        await page.click(`#chooser .choice[data-move="${c.choose}"]`);
      }
      await page.waitForFunction(() => window.vorn.game.moves.length === 1 && window.vorn.game.states[1]);
      assert.equal(await page.$eval('#chooser', e => e.hidden), true);
      await page.waitForTimeout(250);
      const board = await h.piecesOnBoard(page);
      for (const [sq, piece] of Object.entries(c.after)) assert.equal(board.state[sq], piece, `${c.name}: ${sq}`);
      const fenBoard = await page.evaluate(() => window.vorn.game.states[1].fen.split(' ')[0]);
      assert.equal(await page.evaluate(() => window.vorn.cg.getFen()), fenBoard);
    });
  }

  it('wins a siege game by carrying the captive home', async () => {
    await h.setUp(page, { type: 'rescuegeneral', fen: '4k3/8/8/8/1W6/8/8/7K w 0 1 b4', side: 'white' });
    assert.match(await page.$eval('.captive-layer [data-square=b4]', e => e.className), /captive held-white/);
    assert.match(await page.$eval('.siege-layer [data-square=a4]', e => e.className), /win-white/);
    await page.waitForTimeout(300);
    await h.screenshot(page, 'siege-captive-held');
    await h.drag(page, 'b4', 'a4');
    await page.waitForFunction(() => window.vorn.game.over);
    assert.equal(await page.evaluate(() => window.vorn.game.states[1].status), 'captive');
    assert.match(await page.$eval('#result', e => e.textContent), /^White wins/);
    assert.equal(await pieceAt('a4'), 'white w-piece');
  });

  it('flips the board', async () => {
    await h.setUp(page, { type: 'magician', fen: 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1', side: 'both' });
    await page.waitForTimeout(300);
    const corner = () => page.evaluate(() => {
      const r = document.querySelector('cg-board').getBoundingClientRect();
      const p = [...document.querySelectorAll('cg-board piece')].find(e => e.cgKey === 'h1' && !e.cgFading && !e.classList.contains('fading')).getBoundingClientRect();
      return { right: p.right > r.left + r.width / 2, bottom: p.bottom > r.top + r.height / 2 };
    });
    assert.deepEqual(await corner(), { right: true, bottom: true });
    await page.click('#flip');
    await page.waitForTimeout(250);
    assert.deepEqual(await corner(), { right: false, bottom: false });
    assert.equal(await page.$eval('#board', e => e.dataset.orientation), 'black');
    await page.click('#flip');
  });
});

describe('the game panel', () => {
  it('saves the game and loads it back to the same moves and FEN', async () => {
    await h.setUp(page, { type: 'magician', fen: 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1', side: 'white' });
    await h.drag(page, 'g4', 'g5');
    await h.waitHumanTurn(page, 2);
    const moves = await h.moveList(page);
    const fen = await h.fenShown(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const file = readFileSync(await download.path(), 'utf8');
    assert.match(file, /gameoptions \[/);
    assert.match(file, /startpos moves g4g5 /);
    await page.click('.tabs button[data-panel=panel-play]');
    await page.selectOption('#side', 'both');
    const generation = await page.evaluate(() => window.vorn.game.generation);
    await page.click('#new-game');
    await h.settled(page, generation);
    await page.click('.tabs button[data-panel=panel-game]');
    await page.setInputFiles('#load', await download.path());
    await page.waitForFunction(n => window.vorn.game.moves.length === n && window.vorn.game.states[n], moves.length);
    assert.deepEqual(await h.moveList(page), moves);
    assert.equal(await h.fenShown(page), fen);
    // Walking back and forward shows the positions of the game.
    await page.click('#first');
    await page.waitForFunction(() => window.vorn.game.view === 0);
    assert.equal(await pieceAt('g4'), 'white a-piece');
    await page.click('#last');
    await page.waitForFunction(n => window.vorn.game.view === n, moves.length);
    assert.equal(await h.fenShown(page), fen);
  });

  // Every piece type of both colours, each drawn by a piece of its own:
  // the leader's two lower ranks need boards of their own, as a side has
  // one leader.
  const galleries = [
    { name: 'pieces', what: 'every other piece type', fen: 'k7/sgnamwhf/8/8/8/8/SGNAMWHF/K7 w 0 1' },
    { name: 'pieces-vorn-sword', what: "the white leader's lowest rank", fen: 'j7/8/8/8/8/8/8/I7 w 0 1' },
    { name: 'pieces-vorn-archer', what: "the black leader's lowest rank", fen: 'i7/8/8/8/8/8/8/J7 w 0 1' },
  ];
  for (const g of galleries) {
    it(`draws ${g.what} as the engine's FEN gives it`, async () => {
      await h.setUp(page, { type: 'magician', fen: g.fen, side: 'both' });
      await page.waitForTimeout(250);
      assert.equal(await page.evaluate(() => window.vorn.cg.getFen()), g.fen.split(' ')[0]);
      const kinds = new Set(Object.values((await h.piecesOnBoard(page)).state));
      assert.equal(kinds.size, g.fen.split(' ')[0].replace(/[0-9/]/g, '').length);
      await h.screenshot(page, g.name);
    });
  }

  it('shows three analysis lines that change as the search deepens, with an arrow for the best move', async () => {
    await h.setUp(page, { type: 'magician', fen: 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1', side: 'both' });
    await page.click('.tabs button[data-panel=panel-analysis]');
    await page.selectOption('#multipv', '3');
    await page.check('#analyse');
    await page.waitForFunction(() => document.querySelectorAll('#analysis-lines .pv').length === 3, null, { timeout: 20000 });
    const first = await page.$eval('#analysis-stats', e => e.textContent);
    await page.waitForFunction(t => document.querySelector('#analysis-stats').textContent !== t, first, { timeout: 20000 });
    const lines = await page.$$eval('#analysis-lines .pv-moves', els => els.map(e => e.textContent));
    assert.equal(lines.length, 3);
    for (const l of lines) assert.match(l, /^[A-Z]/, 'lines in short notation');
    await h.screenshot(page, 'analysis');
    assert.ok(await page.evaluate(() => window.vorn.cg.state.drawable.autoShapes.some(s => s.brush === 'paleBlue')));
    await page.uncheck('#analyse');
    await page.waitForFunction(() => !window.vorn.search);
  });

  it('builds the options from the engine and bounds them by the server', async () => {
    const names = await page.$$eval('#options .option', els => els.map(e => e.dataset.option));
    for (const n of ['Hash', 'MultiPV', 'Skill Level', 'Clear Hash', 'Threads', 'Use Sleeping Threads']) assert.ok(names.includes(n), n);
    const hashMax = Number(await page.$eval('#opt-Hash', e => e.max));
    const limits = await page.$eval('#limits', e => e.textContent);
    assert.match(limits, new RegExp(`hash ${hashMax} MB`));
  });
});

// The engine is sent a signal in the middle of a game: the page tells the
// person why, in the words it expects, and "New game" plays on with a new
// engine.
async function recoversFrom(signal, expected, timeout) {
  await h.setUp(page, { type: 'magician', fen: 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1', side: 'white', moveTime: 3 });
  await h.drag(page, 'g4', 'g5');
  await page.waitForFunction(() => window.vorn.game.moves.length >= 1);
  const children = execFileSync('pgrep', ['-P', String(server.proc.pid)], { encoding: 'utf8' }).trim().split(/\s+/);
  assert.ok(children.length >= 1);
  for (const pid of children) process.kill(Number(pid), signal);
  await page.waitForSelector('#ended:not([hidden])', { timeout });
  assert.match(await page.$eval('#ended-text', e => e.textContent), expected);
  await page.click('#reconnect');
  await page.waitForFunction(() => document.body.dataset.engine === 'running' && window.vorn.game.states[0] && window.vorn.game.moves.length === 0, null, { timeout: 15000 });
  await h.drag(page, 'g4', 'g5');
  await h.waitHumanTurn(page, 2);
  assert.equal((await h.moveList(page)).length, 2);
}

describe('an engine that ends', () => {
  it('tells the person when the engine is killed mid-game and starts a new one', () =>
    recoversFrom('SIGKILL', /engine has ended/, 10000));

  // Stopped, the engine still holds its pipes open but answers nothing.
  it('tells the person when the engine hangs and starts a new one', () =>
    recoversFrom('SIGSTOP', /does not answer/, 30000));
});
