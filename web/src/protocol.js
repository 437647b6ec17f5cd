// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's answers. The page keeps no rules of its own: every
// fact about a position comes from one of these lines.

export const SIDES = ['white', 'black'];

// The five game types, as "boardtypes" names them, with the siege mode that
// reads their FEN fields; their start boards come from the engine.
export const GAME_TYPES = [
  { name: 'basic', title: 'Basic', siege: 0 },
  { name: 'magician', title: 'Magician', siege: 0 },
  { name: 'powermagician', title: 'Power magician', siege: 0 },
  { name: 'rescuegeneral', title: 'Rescue the general', siege: 1 },
  { name: 'rescuevorn', title: 'Rescue the vorn', siege: 2 },
];

// The rule switches of a game's settings, under their game-file keys.
export const RULES = [
  { key: 'bondsmenLeaders', title: 'Bondsmen lead a side without a vorn', def: 1 },
  { key: 'basePromotions', title: 'Promotion on reaching the enemy base', def: 1 },
  { key: 'capturePromotions', title: 'Promotion by capture', def: 0 },
  { key: 'exchanges', title: 'Exchanges', def: 1 },
  { key: 'swordsCaptureMounts', title: 'Swords capture mounted pieces', def: 0 },
  { key: 'magicianDemotesVorn', title: 'Magicians demote the vorn', def: 1 },
  { key: 'magicianExtendedDemotionSqs', title: 'Magician: extra demotion reach', def: 0, range: 2 },
  { key: 'powerMagicianExtendedDemotionSqs', title: 'Power magician: extra demotion reach', def: 0, range: 2 },
  { key: 'siegeExchanges', title: 'The captive may be handed on', def: 1 },
];

// Piece names by FEN letter, in the words a player uses.
export const PIECE_NAMES = {
  s: 'sword', g: 'lesser magician', n: 'assassin', a: 'archer', m: 'magician', w: 'warrior',
  h: 'power magician', f: 'bondsman', k: 'vorn', j: 'vorn archer', i: 'vorn sword',
};

export const FILES = 'abcdefgh';
export const ALL_SQUARES = [...'12345678'].flatMap(r => [...FILES].map(f => f + r));

// "gamestate ^FEN ^STATUS ^WINNER ^REASON ^MOVES ^FILE ^". Each field
// starts with a blank and "^"; a "^" alone ends the short form of a captive
// handed to a neighbour (Wc3^), so the line is split at " ^" only.
export function parseGameState(line) {
  const f = line.slice('gamestate'.length).split(' ^').map(s => s.trim());
  const moves = f[5] ? f[5].split(/\s+/).filter(Boolean).map(entry => {
    const [text, san, type, siege] = entry.split(',');
    return { text, san, type, siege, from: text.slice(0, 2), to: text.slice(2, 4) };
  }) : [];
  return { fen: f[1] || '', status: f[2] || 'invalid', winner: f[3] || 'none', reason: f[4] || '',
    moves, file: (f[6] || '').split('|').join('\n') };
}

// Legal moves grouped by origin, as chessground takes its destinations.
export function destsOf(moves) {
  const dests = new Map();
  for (const m of moves) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    const list = dests.get(m.from);
    if (!list.includes(m.to)) list.push(m.to);
  }
  return dests;
}

// FEN board field read into a square -> letter map.
export function boardOf(fen) {
  const board = new Map();
  const ranks = fen.split(' ')[0].split('/');
  ranks.forEach((row, i) => {
    let file = 0;
    for (const c of row) {
      if (c >= '0' && c <= '9') file += Number(c);
      else if (file < 8) board.set(FILES[file++] + (8 - i), c);
    }
  });
  return board;
}

export const sideToMove = fen => (fen.split(/\s+/)[1] === 'w' ? 'white' : 'black');

// The siege fields of a FEN, with the standard set-up for what it leaves out.
export function siegeOf(fen, mode) {
  if (!mode) return null;
  const words = fen.trim().split(/\s+/).slice(4);
  const groups = {};
  const readGroups = from => {
    for (let i = from; i < words.length;) {
      const key = words[i];
      if (words[i + 1] !== '{') break;
      const end = words.indexOf('}', i + 2);
      if (end < 0) break;
      groups[key] = words.slice(i + 2, end).map(s => s.toLowerCase());
      i = end + 1;
    }
  };
  const square = w => (w && /^[a-h][1-8]$/i.test(w) ? w.toLowerCase() : null);
  const minus = (a, b) => a.filter(s => !b.includes(s));
  const board = boardOf(fen);
  const holder = sq => (sq && board.has(sq) ? (board.get(sq) === board.get(sq).toUpperCase() ? 'white' : 'black') : null);
  if (mode === 1) {
    readGroups(1);
    const tower = groups.Tower || ['d4', 'e4', 'd5', 'e5'];
    const breached = groups.Breached || [];
    const intact = minus(tower, breached);
    let at = square(words[0]);
    if (at && intact.includes(at)) at = null;
    return { mode, towers: [{ intact, breached, owner: null }],
      win: { white: groups.WinSquaresWhite || ['a4'], black: groups.WinSquaresBlack || ['h5'] },
      captives: [{ owner: null, square: at, holder: holder(at), alive: true }] };
  }
  readGroups(4);
  const towers = SIDES.map(side => {
    const key = side === 'white' ? 'White' : 'Black';
    const all = groups['Tower' + key] || (side === 'white' ? ['h5', 'h6'] : ['a3', 'a4']);
    const breached = groups['Breached' + key] || [];
    return { owner: side, intact: minus(all, breached), breached };
  });
  const captives = SIDES.map((side, i) => {
    let at = square(words[2 * i]);
    if (at && towers[i].intact.includes(at)) at = null;
    return { owner: side, square: at, holder: holder(at), alive: words.length < 4 || words[2 * i + 1] === '1' };
  });
  return { mode, towers, captives,
    dropoff: { white: groups.DropoffSquaresWhite || ['a1'], black: groups.DropoffSquaresBlack || ['h8'] } };
}

// "option name N type T default D [min A max B]" from the answer to "uci".
export function parseOption(line) {
  const m = /^option name (.+?) type (\S+)(?: default ?(.*?))?(?: min (-?\d+) max (-?\d+))?$/.exec(line);
  if (!m) return null;
  return { name: m[1], type: m[2], def: m[3] ?? '', min: m[4] === undefined ? null : Number(m[4]),
    max: m[5] === undefined ? null : Number(m[5]) };
}

// An "info" line of a search: depth, score, nodes, speed and the line.
export function parseInfo(line) {
  const w = line.split(/\s+/);
  const info = {};
  for (let i = 1; i < w.length; i++) {
    switch (w[i]) {
      case 'depth': case 'seldepth': case 'nodes': case 'nps': case 'time': case 'multipv':
        info[w[i]] = Number(w[++i]); break;
      case 'score':
        info.score = { kind: w[++i], value: Number(w[++i]) };
        if (w[i + 1] === 'lowerbound' || w[i + 1] === 'upperbound') info.score.bound = w[++i];
        break;
      case 'pv': info.pv = w.slice(i + 1); i = w.length; break;
      default: break;
    }
  }
  return info;
}

// "[ a1 b2 ] threatens [ e4 ]": the attackers and the leader they threaten.
export function parseThreats(text) {
  const m = /\[([^\]]*)\]\s*threatens\s*\[([^\]]*)\]/.exec(text || '');
  if (!m) return null;
  return { attackers: m[1].trim().split(/\s+/).filter(Boolean), leader: m[2].trim() };
}

// A game file as "save" writes it: the settings block goes to "ucinewgame",
// the rest is the game text (FEN words, then "startpos moves ...").
export function splitGameFile(text) {
  const words = text.split(/\s+/).filter(Boolean);
  const open = words.indexOf('gameoptions');
  let settings = [];
  let rest = words;
  if (open >= 0) {
    const close = words.indexOf(']', open);
    if (close < 0) return null;
    settings = words.slice(open + 2, close);
    rest = words.slice(0, open).concat(words.slice(close + 1));
  }
  const at = rest.indexOf('startpos');
  const fen = (at < 0 ? rest : rest.slice(0, at)).join(' ');
  const movesAt = rest.indexOf('moves');
  const moves = movesAt < 0 ? [] : rest.slice(movesAt + 1);
  const value = key => { const i = settings.indexOf(key); return i < 0 ? undefined : settings[i + 1]; };
  return { settings, fen, moves, value };
}

// A score from the side to move's view turned to White's, in pawns; a mate
// counts as a large score with its sign.
export function whiteScore(score, turn) {
  if (!score) return null;
  const v = score.kind === 'mate' ? Math.sign(score.value || -1) * 100 : score.value / 100;
  return turn === 'white' ? v : -v;
}

export function scoreText(score) {
  if (!score) return '';
  if (score.kind === 'mate') return (score.value > 0 ? '#' : '#-') + Math.abs(score.value);
  const v = score.value / 100;
  return (v > 0 ? '+' : '') + v.toFixed(2);
}
