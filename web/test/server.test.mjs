// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's server refuses: a page without its token, a WebSocket
// without it or from a foreign page, an oversized frame and a command the
// page has no business sending.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import * as h from './helpers.mjs';

let server, ctx, page;
before(async () => { server = await h.startServer(); ctx = await h.startBrowser(); page = await h.openPage(ctx, server.url); });
after(async () => { await ctx?.close(); await server?.stop(); });

// The HTTP status a WebSocket upgrade request gets.
const upgradeStatus = (path, origin) => new Promise((ok, fail) => {
  const req = http.request({ host: '127.0.0.1', port: server.port, path, headers: {
    Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
    'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', Origin: origin } });
  req.on('upgrade', res => { res.socket.destroy(); ok(101); });
  req.on('response', res => { res.resume(); ok(res.statusCode); });
  req.on('error', fail);
  req.end();
});

// Opens a socket from the page itself and reports what came back.
const fromPage = (path, send) => page.evaluate(([p, line]) => new Promise(ok => {
  const frames = [];
  const ws = new WebSocket('ws://' + location.host + p);
  ws.onopen = () => { if (line !== null) ws.send(line); };
  ws.onmessage = e => frames.push(String(e.data));
  ws.onclose = () => ok({ closed: true, frames });
  setTimeout(() => { ok({ closed: false, frames }); ws.close(); }, 4000);
}), [path, send]);

describe('refusals', () => {
  it('refuses the page without its token', async () => {
    for (const path of ['/', '/?t=wrong'])
      assert.equal(await new Promise(ok => http.get(`${server.origin}${path}`, r => { r.resume(); ok(r.statusCode); })), 403, path);
  });

  it('refuses a WebSocket without the token or from a foreign origin', async () => {
    assert.equal(await upgradeStatus(`/ws?t=${server.token}`, server.origin), 101);
    assert.equal(await upgradeStatus('/ws', server.origin), 403);
    assert.equal(await upgradeStatus(`/ws?t=${server.token}`, 'http://elsewhere.example'), 403);
    const answer = await fromPage('/ws', null);
    assert.equal(answer.closed, true);
  });

  it('closes the connection on a frame over 64 KiB', async () => {
    const answer = await fromPage(`/ws?t=${server.token}`, 'position fen ' + 'x'.repeat(70 * 1024));
    assert.equal(answer.closed, true);
  });

  it('refuses a command outside the allow-list and sends it nowhere', async () => {
    const answer = await fromPage(`/ws?t=${server.token}`, 'save stolen.txt');
    assert.ok(answer.frames.includes('vorn-serve: refused: save'), JSON.stringify(answer.frames.slice(-3)));
  });
});
