// SPDX-License-Identifier: GPL-3.0-or-later
// The page's end of the WebSocket: one frame is one protocol line. Queries
// are sent one at a time, so each answer belongs to the query in flight;
// search lines ("info", "bestmove") and the server's own frames are told
// apart by their first word.

const SERVER = 'vorn-serve: ';
// An engine that leaves a query unanswered this long has hung: the page
// says so and closes the connection, and the server ends that engine.
const ANSWER_MS = 15000;
// While nothing else is asked, the engine is asked "isready" this often, so
// that a hang shows also when the page only waits (for a move, say).
const HEARTBEAT_MS = 5000;

export class Engine {
  constructor(handlers) {
    this.handlers = handlers;
    this.queue = [];
    this.inFlight = null;
    this.ended = false;
  }

  connect(token) {
    this.ended = false;
    this.queue = [];
    this.inFlight = null;
    const ws = new WebSocket('ws://' + location.host + '/ws?t=' + encodeURIComponent(token));
    this.ws = ws;
    ws.onmessage = e => { if (ws === this.ws) this.receive(String(e.data)); };
    ws.onclose = () => { if (ws === this.ws) this.end('the connection closed'); };
    ws.onerror = () => {};
    ws.onopen = () => this.handlers.open();
    clearInterval(this.heartbeat);
    this.heartbeat = setInterval(() => {
      if (!this.ended && !this.inFlight && !this.queue.length) this.query('isready', 'ready').catch(() => {});
    }, HEARTBEAT_MS);
  }

  end(why) {
    if (this.ended) return;
    this.ended = true;
    clearInterval(this.heartbeat);
    if (this.inFlight) clearTimeout(this.inFlight.timer);
    for (const q of [this.inFlight, ...this.queue]) if (q) q.reject(new Error('engine ended'));
    this.queue = [];
    this.inFlight = null;
    this.handlers.ended(why);
  }

  send(line) {
    if (this.ended || !this.ws || this.ws.readyState !== WebSocket.OPEN) return false;
    this.handlers.sent?.(line);
    this.ws.send(line);
    return true;
  }

  // Sends a query and resolves with its answer and the messages before it.
  // kind: 'gamestate' (the answer starts with that word), 'san' (the next
  // line that is no search or server line), 'legality' (starts "0 " or "1 ").
  query(line, kind) {
    return new Promise((resolve, reject) => {
      this.queue.push({ line, kind, resolve, reject, messages: [] });
      this.pump();
    });
  }

  pump() {
    if (this.inFlight || !this.queue.length || this.ended) return;
    const q = this.queue.shift();
    this.inFlight = q;
    q.timer = setTimeout(() => {
      if (this.inFlight !== q) return;
      this.end('the engine does not answer');
      this.ws.close();
    }, ANSWER_MS);
    if (!this.send(q.line)) this.end('the connection closed');
  }

  // The query in flight is answered (or refused): the next one goes.
  settle(q) {
    clearTimeout(q.timer);
    this.inFlight = null;
    this.pump();
  }

  receive(line) {
    this.handlers.received?.(line);
    if (line.startsWith(SERVER)) return this.serverFrame(line.slice(SERVER.length));
    const first = line.split(' ', 1)[0];
    if (first === 'info' || first === 'bestmove') return this.handlers.search(line);
    const q = this.inFlight;
    if (first === 'id' || first === 'option' || first === 'uciok' || first === 'readyok') {
      if (q && q.kind === 'ready' && line === 'readyok') {
        this.settle(q);
        q.resolve({ line, messages: q.messages });
      }
      return this.handlers.uci(line);
    }
    if (q && this.answers(q, line)) {
      this.settle(q);
      q.resolve({ line, messages: q.messages });
    } else if (q) {
      q.messages.push(line);
    } else {
      this.handlers.message(line);
    }
  }

  answers(q, line) {
    if (q.kind === 'gamestate') return line.startsWith('gamestate');
    if (q.kind === 'legality') return /^[01] [01] \^/.test(line);
    return true;
  }

  serverFrame(text) {
    if (text.startsWith('limits ')) {
      const w = text.split(/\s+/);
      this.handlers.limits({ hash: Number(w[w.indexOf('hash') + 1]), threads: Number(w[w.indexOf('threads') + 1]) });
    } else if (text.startsWith('engine ended')) {
      this.end('the engine ended');
    } else if (text.startsWith('busy')) {
      this.handlers.message('Server ' + text);
      this.end('the server is busy: ' + text.slice(6));
    } else {
      this.handlers.message('Server: ' + text);
      // A refused query gets no answer from the engine: release the one in flight.
      const q = this.inFlight;
      if (q && text.startsWith('refused')) {
        this.settle(q);
        q.reject(new Error(text));
      }
    }
  }
}
