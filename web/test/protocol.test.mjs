// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's answers, on lines the engine writes.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { parseGameState } from '../src/protocol.js';

describe('the gamestate answer', () => {
  it('keeps every move and the game file after a captive hand-over, whose short form ends in ^', () => {
    const line = 'gamestate ^k7/8/8/8/1W6/2A5/8/7K w 0 1 b4  ^playing ^none ^ '
      + '^b4b3,Wb3,normal,transfer b4c3,Wc3^,normal,transfer b4a4,Wa4#,normal,transfer  '
      + '^k7/8/8/8/1W6/2A5/8/7K w 0 1 b4 |gameoptions [| board rescuegeneral| ]| startpos moves ^';
    const state = parseGameState(line);
    assert.equal(state.fen, 'k7/8/8/8/1W6/2A5/8/7K w 0 1 b4');
    assert.equal(state.status, 'playing');
    assert.deepEqual(state.moves.map(m => [m.text, m.san, m.siege]),
      [['b4b3', 'Wb3', 'transfer'], ['b4c3', 'Wc3^', 'transfer'], ['b4a4', 'Wa4#', 'transfer']]);
    assert.equal(state.file, 'k7/8/8/8/1W6/2A5/8/7K w 0 1 b4 \ngameoptions [\n board rescuegeneral\n ]\n startpos moves');
  });
});
