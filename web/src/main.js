// SPDX-License-Identifier: GPL-3.0-or-later
// The board page: a game against the engine, its analysis and its options.
// Positions, legal moves, notation and game ends all come from the engine;
// the page only keeps the list of moves played and shows what it is told.
import { Chessground } from 'chessgroundx';
import { Engine } from './engine.js';
import {
  GAME_TYPES, RULES, PIECE_NAMES, ALL_SQUARES, parseGameState, destsOf, boardOf, sideToMove, siegeOf,
  parseOption, parseInfo, parseThreats, splitGameFile, whiteScore, scoreText,
} from './protocol.js';

const $ = id => document.getElementById(id);
const el = (tag, attrs = {}, ...children) => {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === 'class') e.className = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else if (v !== false && v !== undefined && v !== null) e.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children) e.append(c);
  return e;
};

const token = new URLSearchParams(location.search).get('t') || '';

const game = {
  type: GAME_TYPES[1],
  rules: Object.fromEntries(RULES.map(r => [r.key, r.def])),
  startFen: null,
  moves: [],          // move texts as the engine reads them back
  sans: [],           // short notation of the same moves
  states: [],         // the engine's "gamestate" answer for each ply
  clocksAfter: [],    // both clocks after each move, in ms
  scores: [],         // White's score in pawns at each ply, where known
  view: 0,            // ply on the board
  human: 'white',     // 'white', 'black' or 'both'
  over: false,
  generation: 0,      // bumped when the game is replaced, to drop late answers
};

const clock = { white: 0, black: 0, inc: 0, running: null, since: 0, timer: null };
let options = [];
let limits = { hash: 0, threads: 1 };
let search = null;     // { kind, generation, ply, info: Map(multipv -> line) }
let nextSearch = null; // started when the running one has answered
let ready = false;
let hintShape = null;

const engine = new Engine({
  open: () => { setStatus('Engine starting…'); engine.send('uci'); },
  limits: l => { limits = l; renderOptions(); },
  uci: onUciLine,
  search: onSearchLine,
  message: line => log(line),
  ended: why => onEnded(why),
});

// ---------------------------------------------------------------- board

const boardEl = $('board');
const cg = Chessground(boardEl, {
  dimensions: { width: 8, height: 8 },
  fen: '8/8/8/8/8/8/8/8',
  coordinates: true,
  orientation: 'white',
  highlight: { lastMove: true, check: true },
  animation: { enabled: true, duration: 150 },
  premovable: { enabled: false },
  movable: { free: false, color: undefined, showDests: true, events: { after: onHumanDrop } },
  draggable: { enabled: true, showGhost: true },
  drawable: { enabled: true, visible: true },
});

// The siege layer sits between the squares and the pieces. It lives beside
// the board, as chessground rebuilds its own elements when the board turns.
// The captive's mark has a layer of its own above the pieces, so that the
// piece holding it does not hide it.
function squareLayer(cls, before) {
  const layer = el('div', { class: cls, 'aria-hidden': 'true' });
  before.after(layer);
  return new Map(ALL_SQUARES.map(sq => {
    const cell = el('div', { 'data-square': sq });
    layer.append(cell);
    return [sq, cell];
  }));
}
const siegeCells = squareLayer('siege-layer', boardEl);
const captiveCells = squareLayer('siege-layer captive-layer', siegeCells.get('a1').parentElement);

function placeSiegeCells() {
  const white = cg.state.orientation === 'white';
  for (const cells of [siegeCells, captiveCells])
    for (const [sq, cell] of cells) {
      const file = sq.charCodeAt(0) - 97, rank = Number(sq[1]) - 1;
      cell.style.left = `${(white ? file : 7 - file) * 12.5}%`;
      cell.style.top = `${(white ? 7 - rank : rank) * 12.5}%`;
    }
}

function drawSiege(state) {
  const siege = state && state.fen ? siegeOf(state.fen, game.type.siege) : null;
  for (const cells of [siegeCells, captiveCells])
    for (const cell of cells.values()) { cell.className = ''; cell.title = ''; }
  const mark = (sq, cls, title) => {
    const c = (cls.startsWith('captive') ? captiveCells : siegeCells).get(sq);
    if (c) { c.classList.add(...cls.split(' ')); c.title = (c.title ? c.title + '; ' : '') + title; }
  };
  const lines = [];
  if (siege) {
    for (const t of siege.towers) {
      const whose = t.owner ? ` (${t.owner}'s captive)` : '';
      t.intact.forEach(sq => mark(sq, 'tower', 'tower' + whose));
      t.breached.forEach(sq => mark(sq, 'breached', 'breached tower' + whose));
    }
    const goal = siege.mode === 1 ? siege.win : siege.dropoff;
    const word = siege.mode === 1 ? 'win' : 'dropoff';
    for (const side of ['white', 'black']) goal[side].forEach(sq => mark(sq, `${word} ${word}-${side}`, `${side}'s ${word === 'win' ? 'win' : 'drop-off'} square`));
    for (const c of siege.captives) {
      const name = c.owner ? `${c.owner}'s vorn` : 'the captive';
      if (!c.alive) { lines.push(`${cap(name)}: ${c.owner && hasVorn(state.fen, c.owner) ? 'released' : 'gone'}`); continue; }
      if (c.square) {
        mark(c.square, `captive held-${c.holder || 'none'}`, `${name}, held by ${c.holder || 'nobody'}`);
        lines.push(c.holder ? `${cap(name)}: held by ${c.holder} on ${c.square}` : `${cap(name)}: free on ${c.square}`);
      } else {
        const t = c.owner ? siege.towers.find(x => x.owner === c.owner) : siege.towers[0];
        const at = t.intact[0] || t.breached[0];
        if (at) mark(at, 'captive held-tower', `${name}, in the tower`);
        lines.push(`${cap(name)}: in the tower`);
      }
    }
  }
  const info = $('siege-info');
  info.hidden = !siege;
  info.textContent = lines.join(' · ');
}

const cap = s => s[0].toUpperCase() + s.slice(1);
const hasVorn = (fen, side) => [...boardOf(fen).values()].includes(side === 'white' ? 'K' : 'k');

function showPosition() {
  const state = game.states[game.view];
  if (!state) return;
  const atEnd = game.view === game.moves.length;
  const turn = sideToMove(state.fen);
  const canMove = ready && atEnd && !game.over && state.status === 'playing' &&
    (game.human === 'both' || game.human === turn) && !(search && search.kind === 'play');
  const last = game.view > 0 ? game.moves[game.view - 1] : null;
  cg.set({
    fen: state.fen.split(' ')[0],
    turnColor: turn,
    lastMove: last ? [last.slice(0, 2), last.slice(2, 4)] : undefined,
    check: state.threats ? [state.threats.leader] : false,
    movable: { color: canMove ? turn : undefined, dests: canMove ? destsOf(state.moves) : new Map() },
  });
  drawSiege(state);
  drawShapes();
  $('fen').value = state.fen;
  boardEl.dataset.turn = turn;
  boardEl.dataset.ply = String(game.view);
  document.body.dataset.shown = String(game.generation);
  renderMoves();
  renderEnd();
}

function drawShapes() {
  const shapes = [];
  const state = game.states[game.view];
  if (state && state.threats) for (const a of state.threats.attackers) shapes.push({ orig: a, dest: state.threats.leader, brush: 'red' });
  if (search && search.kind === 'analysis' && search.ply === game.view) {
    const best = search.info.get(1);
    if (best && best.pv && best.pv[0]) shapes.push({ orig: best.pv[0].slice(0, 2), dest: best.pv[0].slice(2, 4), brush: 'paleBlue' });
  }
  if (hintShape && hintShape.ply === game.view) shapes.push({ orig: hintShape.from, dest: hintShape.to, brush: 'green' });
  cg.setAutoShapes(shapes);
}

// ------------------------------------------------------------- the game

const gameText = ply => (ply === 0 ? game.startFen : `${game.startFen} startpos moves ${game.moves.slice(0, ply).join(' ')}`);

async function stateAt(ply) {
  if (game.states[ply]) return game.states[ply];
  const generation = game.generation;
  const text = gameText(ply);
  const answer = await engine.query('gamestate ' + text, 'gamestate');
  const state = parseGameState(answer.line);
  state.messages = answer.messages;
  if (state.status !== 'invalid') {
    const legality = await engine.query('checklegalitymatedraw 0000 ' + text, 'legality');
    state.threats = parseThreats(legality.line.split('^')[2]);
  }
  if (generation === game.generation) game.states[ply] = state;
  return state;
}

async function refreshSans() {
  const generation = game.generation;
  if (!game.moves.length) { game.sans = []; return; }
  const answer = await engine.query(`convertmovestosan ${game.startFen} moves ${game.moves.join(' ')}`, 'san');
  if (generation !== game.generation) return;
  game.sans = answer.line.includes('?Illegal') ? game.moves.slice() : answer.line.trim().split(/\s+/);
}

// After a move or a new game: the engine's word on the new position, then
// the engine's move when it is its turn.
async function afterChange() {
  const generation = game.generation;
  const ply = game.moves.length;
  const state = await stateAt(ply);
  await refreshSans();
  if (generation !== game.generation) return;
  game.view = ply;
  game.over = state.status !== 'playing';
  if (game.over) stopClock(); else startClock(sideToMove(state.fen));
  showPosition();
  if (!game.over && game.human !== 'both' && sideToMove(state.fen) !== game.human) startSearch({ kind: 'play' });
  else if (analysing()) startSearch({ kind: 'analysis' });
}

function playMove(text, by) {
  hintShape = null;
  if (game.view !== game.moves.length) return;
  game.moves.push(text);
  game.states.length = game.moves.length;
  const mover = sideToMove(game.states[game.moves.length - 1].fen);
  chargeClock(mover);
  game.clocksAfter[game.moves.length - 1] = { white: clock.white, black: clock.black, by };
  game.scores.length = game.moves.length + 1;
  return afterChange();
}

function onHumanDrop(from, to) {
  const state = game.states[game.view];
  const choices = state ? state.moves.filter(m => m.from === from && m.to === to) : [];
  if (choices.length === 0) { showPosition(); return; }
  if (choices.length === 1) { playMove(choices[0].text, 'human'); return; }
  chooseMove(choices, state);
}

// Names the moves of one square pair in the game's words.
function moveName(m, state) {
  const board = boardOf(state.fen);
  const mover = (board.get(m.from) || '').toLowerCase();
  const target = (board.get(m.to) || '').toLowerCase();
  const suffix = m.text.slice(4).replace(/[^a-zA-Z]/g, '').toLowerCase();
  let words;
  const siege = siegeOf(state.fen, game.type.siege);
  const towerSquare = siege && siege.towers.some(t => t.intact.includes(m.to));
  if (m.type === 'promotion') words = `promote to ${PIECE_NAMES[suffix] || 'a stronger piece'}`;
  else if (m.type === 'demotion') words = towerSquare ? 'breach the tower' : `demote the ${PIECE_NAMES[target] || 'piece'}`;
  else if (m.type === 'exchange') words = `exchange with the ${PIECE_NAMES[target] || 'piece'}`;
  else if (m.siege === 'transfer' && target && board.get(m.to) && sameSide(board.get(m.from), board.get(m.to))) words = `hand the captive to the ${PIECE_NAMES[target]}`;
  else words = target ? `take the ${PIECE_NAMES[target] || 'piece'}` : `stay a ${PIECE_NAMES[mover] || 'piece'}`;
  if (m.siege === 'pickup') words += ', pick up the captive';
  else if (m.siege === 'transfer' && !words.startsWith('hand')) words += ', carry the captive';
  else if (m.siege === 'dropoff') words += ', deliver the captive';
  return words;
}
const sameSide = (a, b) => (a === a.toUpperCase()) === (b === b.toUpperCase());

function chooseMove(choices, state) {
  const box = $('chooser');
  box.replaceChildren(el('div', { class: 'chooser-title' }, 'Which move?'),
    ...choices.map(m => el('button', { class: 'choice', 'data-move': m.text, onclick: () => { box.hidden = true; playMove(m.text, 'human'); } },
      cap(moveName(m, state)), el('span', { class: 'san' }, m.san))),
    el('button', { class: 'choice cancel', onclick: () => { box.hidden = true; showPosition(); } }, 'Cancel'));
  box.hidden = false;
}

// ---------------------------------------------------------------- clocks

function clockSettings() {
  const mode = $('time-mode').value;
  return { mode, minutes: Number($('clock-minutes').value), inc: Number($('clock-inc').value), movetime: Number($('move-time').value) };
}

function resetClock() {
  const s = clockSettings();
  stopClock();
  clock.white = clock.black = s.minutes * 60000;
  clock.inc = s.inc * 1000;
  renderClocks();
}

function startClock(side) {
  if (clockSettings().mode !== 'clock') { renderClocks(); return; }
  clock.running = side;
  clock.since = performance.now();
  clearInterval(clock.timer);
  clock.timer = setInterval(() => {
    renderClocks();
    if (clock.running && remaining(clock.running) <= 0) flagFall(clock.running);
  }, 200);
  renderClocks();
}

function chargeClock(side) {
  if (clock.running !== side) return;
  clock[side] = remaining(side) + clock.inc;
  clock.since = performance.now();
}

function stopClock() {
  if (clock.running) clock[clock.running] = remaining(clock.running);
  clock.running = null;
  clearInterval(clock.timer);
  renderClocks();
}

const remaining = side => clock[side] - (clock.running === side ? performance.now() - clock.since : 0);

function flagFall(side) {
  stopClock();
  game.over = true;
  game.flag = side;
  if (search && search.kind === 'play') stopSearch();
  showPosition();
}

const clockText = ms => {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

function renderClocks() {
  const on = clockSettings().mode === 'clock';
  for (const side of ['white', 'black']) {
    const c = $('clock-' + side);
    c.hidden = !on;
    c.textContent = clockText(remaining(side));
    c.classList.toggle('running', clock.running === side);
  }
}

// ---------------------------------------------------------------- search

function goCommand(kind) {
  if (kind === 'analysis') return 'go infinite';
  if (kind === 'hint') return 'go movetime 700';
  const s = clockSettings();
  if (s.mode === 'clock') return `go wtime ${Math.round(remaining('white'))} btime ${Math.round(remaining('black'))} winc ${clock.inc} binc ${clock.inc}`;
  return `go movetime ${Math.max(50, Math.round(s.movetime * 1000))}`;
}

function startSearch(request) {
  if (!ready) return;
  if (search) { nextSearch = request; stopSearch(); return; }
  const ply = request.kind === 'play' ? game.moves.length : game.view;
  search = { ...request, ply, generation: game.generation, info: new Map(), sans: new Map(), started: performance.now() };
  const multipv = request.kind === 'analysis' ? Number($('multipv').value) : 1;
  engine.send(`setoption name MultiPV value ${multipv}`);
  engine.send('position fen ' + gameText(ply).replace(' startpos moves ', ' moves '));
  engine.send(goCommand(request.kind));
  if (request.kind === 'play') setStatus('The engine is thinking…');
  showPosition();
  renderAnalysis();
}

function stopSearch() {
  if (search && !search.stopping) { search.stopping = true; engine.send('stop'); }
}

function onSearchLine(line) {
  if (!search) return;
  if (line.startsWith('info')) {
    const info = parseInfo(line);
    if (!info.pv || info.depth === undefined) return;
    search.info.set(info.multipv || 1, info);
    if (search.kind === 'analysis') { requestSans(search); renderAnalysis(); drawShapes(); }
    return;
  }
  const done = search;
  search = null;
  const best = line.split(/\s+/)[1];
  const bestInfo = done.info.get(1);
  const state = game.states[done.ply];
  if (bestInfo && state && done.generation === game.generation) game.scores[done.ply] = whiteScore(bestInfo.score, sideToMove(state.fen));
  renderGraph();
  if (nextSearch) { const n = nextSearch; nextSearch = null; startSearch(n); return; }
  if (done.generation !== game.generation || done.stopping) { showPosition(); return; }
  if (done.kind === 'play' && best && best !== '(none)' && !game.over) {
    setStatus('');
    playMove(best, 'engine');
  } else if (done.kind === 'hint' && best && best !== '(none)') {
    hintShape = { ply: done.ply, from: best.slice(0, 2), to: best.slice(2, 4) };
    const m = state && state.moves.find(x => x.text === best);
    setStatus('Hint: ' + (m ? m.san : best));
    showPosition();
  } else showPosition();
}

// The lines of an analysis are shown in short notation as the engine
// writes it; one conversion per line is asked for at a time.
function requestSans(s) {
  const state = game.states[s.ply];
  if (!state) return;
  for (const [k, info] of s.info) {
    const key = info.pv.join(' ');
    if (s.sans.get(k)?.key === key || s.sans.get(k)?.pending) continue;
    s.sans.set(k, { key: s.sans.get(k)?.key, text: s.sans.get(k)?.text, pending: true });
    engine.query(`convertmovestosan ${state.fen} moves ${key}`, 'san').then(a => {
      s.sans.set(k, { key, text: a.line.includes('?Illegal') ? key : a.line.trim(), pending: false });
      if (search === s) renderAnalysis();
      if (search === s && s.info.get(k) && s.info.get(k).pv.join(' ') !== key) requestSans(s);
    }, () => {});
  }
}

const analysing = () => $('analyse').checked && !$('analyse').disabled;

function renderAnalysis() {
  const out = $('analysis-lines');
  const s = search && search.kind === 'analysis' ? search : null;
  if (!s) { if (!analysing()) out.replaceChildren(); $('analysis-stats').textContent = analysing() ? 'Waiting…' : ''; return; }
  const first = s.info.get(1);
  $('analysis-stats').textContent = first ? `depth ${first.depth} · ${first.nodes ?? 0} nodes · ${Math.round((first.nps ?? 0) / 1000)} kN/s` : 'Searching…';
  const rows = [...s.info.keys()].sort((a, b) => a - b).map(k => {
    const info = s.info.get(k);
    return el('div', { class: 'pv', 'data-multipv': k },
      el('span', { class: 'pv-score' }, scoreText(info.score)),
      el('span', { class: 'pv-depth' }, 'd' + info.depth),
      el('span', { class: 'pv-moves' }, s.sans.get(k)?.text || info.pv.join(' ')));
  });
  out.replaceChildren(...rows);
}

// ------------------------------------------------------------- panels

function renderMoves() {
  const list = $('moves');
  const items = [];
  for (let i = 0; i < game.moves.length; i += 2) {
    const row = el('div', { class: 'move-row' }, el('span', { class: 'move-no' }, `${i / 2 + 1}.`));
    for (const j of [i, i + 1]) {
      if (j >= game.moves.length) break;
      const c = game.clocksAfter[j];
      const by = c && c.by === 'engine' && clockSettings().mode === 'clock' ? clockText(c[j % 2 ? 'black' : 'white']) : '';
      row.append(el('span', { class: 'move' + (game.view === j + 1 ? ' current' : ''), 'data-ply': j + 1, onclick: () => goTo(j + 1) },
        game.sans[j] || game.moves[j], by ? el('small', { class: 'move-clock' }, by) : ''));
    }
    items.push(row);
  }
  list.replaceChildren(...items);
  const cur = list.querySelector('.current');
  if (cur) cur.scrollIntoView({ block: 'nearest' });
}

function renderEnd() {
  const state = game.states[game.moves.length];
  const box = $('result');
  let text = '';
  if (game.flag) text = `${cap(game.flag === 'white' ? 'black' : 'white')} wins · ${cap(game.flag)}'s time ran out`;
  else if (state && state.status !== 'playing' && state.status !== 'invalid') {
    const who = state.winner === 'none' ? 'Draw' : `${cap(state.winner)} wins`;
    text = `${who} · ${state.reason || state.status}`;
  }
  box.textContent = text;
  box.hidden = !text;
  box.dataset.status = state ? state.status : '';
}

function renderGraph() {
  const svg = $('graph');
  const n = Math.max(game.moves.length, 1);
  const pts = [];
  game.scores.forEach((v, i) => { if (v !== null && v !== undefined) pts.push([i, Math.max(-10, Math.min(10, v))]); });
  const x = i => (i / n) * 300, y = v => 40 - v * 3.8;
  const path = pts.map(([i, v], k) => `${k ? 'L' : 'M'}${x(i).toFixed(1)} ${y(v).toFixed(1)}`).join('');
  svg.innerHTML = `<rect width="300" height="80" class="graph-bg"/><line x1="0" y1="40" x2="300" y2="40" class="graph-axis"/>` +
    (pts.length ? `<path d="${path}L${x(pts[pts.length - 1][0])} 40L${x(pts[0][0])} 40Z" class="graph-area"/><path d="${path}" class="graph-line"/>` : '') +
    `<line x1="${x(game.view)}" y1="0" x2="${x(game.view)}" y2="80" class="graph-cursor"/>`;
  svg.dataset.points = String(pts.length);
}

async function goTo(ply) {
  ply = Math.max(0, Math.min(game.moves.length, ply));
  await stateAt(ply);
  game.view = ply;
  hintShape = null;
  showPosition();
  renderGraph();
  if (analysing()) startSearch({ kind: 'analysis' });
}

function takeBack() {
  if (search && search.kind === 'play') stopSearch();
  let n = game.moves.length;
  if (!n) return;
  // Back to the last position where it is the person's move.
  n -= 1;
  if (game.human !== 'both' && n > 0 && sideToMove(game.states[n].fen) !== game.human) n -= 1;
  truncate(n);
}

function truncate(n) {
  game.generation++;
  game.moves.length = n;
  game.states.length = n + 1;
  game.clocksAfter.length = n;
  game.scores.length = n + 1;
  game.over = false;
  game.flag = null;
  if (search) stopSearch();
  afterChange();
}

function rulesWords() {
  return RULES.map(r => `${r.key} ${game.rules[r.key]}`).join(' ');
}

function readPlayPanel() {
  game.type = GAME_TYPES.find(t => t.name === $('game-type').value);
  for (const r of RULES) {
    const input = $('rule-' + r.key);
    game.rules[r.key] = r.range ? Number(input.value) : input.checked ? 1 : 0;
  }
  game.human = $('side').value;
}

// A new game, or a game set up from a FEN or a file: the settings go to the
// engine first, then the engine's word on the start position decides.
async function startGame(startFen, moves = []) {
  if (!ready) return;
  game.generation++;
  if (search) stopSearch();
  nextSearch = null;
  hintShape = null;
  engine.send(`ucinewgame board ${game.type.name} ${rulesWords()}`);
  engine.send(`setoption name Skill Level value ${$('skill').value}`);
  // A new game starts from the engine's own start board of its type.
  if (!startFen) startFen = parseGameState((await engine.query('gamestate startpos moves', 'gamestate')).line).fen;
  Object.assign(game, { startFen, moves: [], sans: [], states: [], clocksAfter: [], scores: [], view: 0, over: false, flag: null });
  resetClock();
  const first = await stateAt(0);
  if (first.status === 'invalid') {
    setStatus('The engine refused that position' + (first.messages.length ? ': ' + first.messages.join(' ') : ''));
    return false;
  }
  // Moves of a loaded game are played through the engine one by one.
  for (const m of moves) {
    const state = game.states[game.moves.length];
    if (state.status !== 'playing' || !state.moves.some(x => x.text === m)) break;
    game.moves.push(m);
    await stateAt(game.moves.length);
  }
  cg.set({ orientation: game.human === 'black' ? 'black' : 'white' });
  placeSiegeCells();
  setStatus('');
  await afterChange();
  renderGraph();
  return true;
}

function newGame() {
  readPlayPanel();
  return startGame(null);
}

// -------------------------------------------------------------- options

function onUciLine(line) {
  if (line.startsWith('option ')) { const o = parseOption(line); if (o) options.push(o); }
  else if (line === 'uciok') { renderOptions(); engine.send('isready'); }
  else if (line === 'readyok' && !ready) { ready = true; setStatus(''); newGame(); }
}

// Options the engine does not list but accepts: its thread settings.
const threadOptions = () => [
  { name: 'Threads', type: 'spin', def: '1', min: 1, max: Math.max(1, limits.threads || 1) },
  { name: 'Min Split Depth', type: 'spin', def: '4', min: 4, max: 7 },
  { name: 'Max Threads per Split Point', type: 'spin', def: '5', min: 4, max: 8 },
  { name: 'Use Sleeping Threads', type: 'check', def: 'true' },
];
// Options naming files on the server's machine, which the server refuses.
const SERVER_ONLY = ['Book File'];

function renderOptions() {
  const box = $('options');
  const rows = [];
  const row = (o, note) => {
    let input;
    const id = 'opt-' + o.name.replace(/\W+/g, '-');
    let max = o.max;
    if (o.name === 'Hash' && limits.hash) max = Math.min(max, limits.hash);
    const fixed = SERVER_ONLY.includes(o.name);
    if (o.type === 'check') input = el('input', { type: 'checkbox', id, checked: o.def === 'true', disabled: fixed, onchange: e => setOption(o.name, e.target.checked ? 'true' : 'false') });
    else if (o.type === 'spin') input = el('input', { type: 'number', id, min: o.min, max, value: Math.min(Number(o.def), max), disabled: fixed, onchange: e => setOption(o.name, clamp(e.target, o.min, max)) });
    else if (o.type === 'button') input = el('button', { id, disabled: fixed, onclick: () => engine.send(`setoption name ${o.name}`) }, o.name);
    else input = el('input', { type: 'text', id, value: o.def, disabled: fixed, onchange: e => setOption(o.name, e.target.value) });
    const range = o.type === 'spin' ? `${o.min}–${max}${max !== o.max ? ` (server limit; engine ${o.max})` : ''}` : '';
    rows.push(el('div', { class: 'option', 'data-option': o.name, 'data-type': o.type },
      el('label', { for: id }, o.name), input,
      el('small', {}, [o.type, o.type !== 'button' ? `default ${o.def || '""'}` : '', range, fixed ? 'set by the server' : '', note || ''].filter(Boolean).join(' · '))));
  };
  options.forEach(o => row(o));
  rows.push(el('h3', {}, 'Threads'));
  threadOptions().forEach(o => row(o, o.name === 'Threads' ? `server limit ${limits.threads}` : ''));
  box.replaceChildren(...rows);
  $('limits').textContent = limits.hash ? `Server limits: hash ${limits.hash} MB, ${limits.threads} threads` : '';
}

function clamp(input, min, max) {
  const v = Math.max(min, Math.min(max, Math.round(Number(input.value) || min)));
  input.value = v;
  return v;
}

function setOption(name, value) {
  engine.send(`setoption name ${name} value ${value}`);
}

// ---------------------------------------------------------- save, load

function saveGame() {
  const state = game.states[game.moves.length];
  if (!state) return;
  const blob = new Blob([state.file + (state.file.endsWith('\n') ? '' : '\n')], { type: 'text/plain' });
  const a = el('a', { href: URL.createObjectURL(blob), download: `vorn-${game.type.name}.txt` });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

async function loadGame(text) {
  const parts = splitGameFile(text);
  if (!parts || !parts.fen) { setStatus('That is no game file'); return; }
  const board = parts.value('board');
  const type = GAME_TYPES.find(t => t.name === board);
  if (type) { game.type = type; $('game-type').value = type.name; }
  for (const r of RULES) {
    const v = parts.value(r.key);
    if (v !== undefined) game.rules[r.key] = Number(v) || 0;
  }
  writeRulesPanel();
  await startGame(parts.fen, parts.moves);
}

function writeRulesPanel() {
  for (const r of RULES) {
    const input = $('rule-' + r.key);
    if (r.range) input.value = String(game.rules[r.key]); else input.checked = !!game.rules[r.key];
  }
}

// ------------------------------------------------------ engine's end

function onEnded(why) {
  ready = false;
  search = null;
  nextSearch = null;
  stopClock();
  $('ended-text').textContent = `The engine has ended (${why}).`;
  $('ended').hidden = false;
  document.body.dataset.engine = 'ended';
  showPosition();
}

function reconnect() {
  $('ended').hidden = true;
  document.body.dataset.engine = 'running';
  options = [];
  engine.connect(token);
}

// ----------------------------------------------------------- wiring

function setStatus(text) { $('status').textContent = text; }
function log(line) {
  const box = $('log');
  box.append(el('div', {}, line));
  while (box.childElementCount > 50) box.firstChild.remove();
  box.scrollTop = box.scrollHeight;
}

function buildPlayPanel() {
  $('game-type').replaceChildren(...GAME_TYPES.map(t => el('option', { value: t.name, selected: t === game.type }, t.title)));
  $('rules').replaceChildren(...RULES.map(r => el('label', { class: 'rule' },
    r.range ? el('select', { id: 'rule-' + r.key }, ...[0, 1, 2].map(n => el('option', { value: n, selected: n === r.def }, String(n))))
      : el('input', { type: 'checkbox', id: 'rule-' + r.key, checked: !!r.def }),
    ' ' + r.title)));
}

function bind() {
  $('new-game').onclick = () => newGame();
  $('flip').onclick = () => { cg.toggleOrientation(); placeSiegeCells(); boardEl.dataset.orientation = cg.state.orientation; };
  $('first').onclick = () => goTo(0);
  $('back').onclick = () => goTo(game.view - 1);
  $('forward').onclick = () => goTo(game.view + 1);
  $('last').onclick = () => goTo(game.moves.length);
  $('takeback').onclick = () => takeBack();
  $('hint').onclick = () => { if (!game.over && game.view === game.moves.length) startSearch({ kind: 'hint' }); };
  $('setup').onclick = () => { readPlayPanel(); startGame($('setup-fen').value.trim()); };
  $('copy-fen').onclick = async () => {
    $('fen').select();
    try { await navigator.clipboard.writeText($('fen').value); setStatus('FEN copied'); } catch { document.execCommand('copy'); setStatus('FEN selected'); }
  };
  $('save').onclick = () => saveGame();
  $('load').onchange = async e => { const f = e.target.files[0]; if (f) await loadGame(await f.text()); e.target.value = ''; };
  $('analyse').onchange = () => { if (analysing()) startSearch({ kind: 'analysis' }); else if (search && search.kind === 'analysis') stopSearch(); renderAnalysis(); };
  $('multipv').onchange = () => { if (analysing()) startSearch({ kind: 'analysis' }); };
  $('time-mode').onchange = () => { $('clock-fields').hidden = $('time-mode').value !== 'clock'; $('movetime-fields').hidden = $('time-mode').value === 'clock'; renderClocks(); };
  $('skill').oninput = () => { $('skill-value').textContent = $('skill').value; };
  $('reconnect').onclick = () => reconnect();
  for (const tab of document.querySelectorAll('.tabs button')) tab.onclick = () => {
    for (const t of document.querySelectorAll('.tabs button')) t.classList.toggle('active', t === tab);
    for (const p of document.querySelectorAll('.panel')) p.hidden = p.id !== tab.dataset.panel;
  };
  document.addEventListener('keydown', e => {
    if (e.target.closest('input, select, textarea')) return;
    if (e.key === 'ArrowLeft') goTo(game.view - 1);
    else if (e.key === 'ArrowRight') goTo(game.view + 1);
    else if (e.key === 'f') $('flip').click();
  });
}

buildPlayPanel();
bind();
placeSiegeCells();
renderGraph();
$('time-mode').onchange();
if (!token) setStatus('This page needs the address vorn-serve printed, with its token.');
engine.connect(token);
// Tests and the curious can look at the game the page holds.
window.vorn = { game, engine, cg, get search() { return search; } };
