#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays two engines against each other and measures their strength difference.

Match runners made for chess check every move against chess rules and so
cannot play this game; here the engine itself is the referee. A separate
process of the engine answers, after every move, the query "gamestate" with
the game text: the position reached, whether and how the game ended there
(no move left, the captive carried home, no leader left, a draw and its
reason) and the legal moves. A move an engine plays is legal when it names
one of them. Each opening is played twice, once with each engine as White,
and the pairs give the pentanomial statistics.

  tools/match.py -engine cmd=build/vorn name=new option.Threads=2 \\
                 -engine cmd=../vorn-old/build/vorn name=old \\
                 -each tc=10+0.1 -games 400 -j 4 -variant magician -pgn games.pgn \\
                 -draw movenumber=34 movecount=8 score=20 -resign movecount=3 score=400 twosided=true

  tools/match.py ... -sprt elo0=0 elo1=10 alpha=0.05 beta=0.05 -games 20000

An engine is given as words KEY=VALUE: cmd (the command line, split like a
shell's), name, option.NAME=VALUE (sent as "setoption name NAME value
VALUE"), tc=BASE+INC in seconds (a clock: wtime/btime/winc/binc), st=SECONDS
(a move time), depth=N, nodes=N. "-each" gives words for both engines.

Openings come from a file (-openings FILE: one per line, a FEN or a game
text "FEN startpos moves ..." or "startpos moves ..."; "#" starts a comment)
or from random legal plies from the start board (-random-plies N, the
default being 8). "-variant" names one game type or several, separated by
commas, which the pairs take in turn.

A game is lost on time (a clock that runs out), by an illegal move, by a
crash (the engine ends) and by a missing answer (no "bestmove" within the
budget of the move and -answer-margin); each is counted and reported, and
an engine that ended or hung is started again for its next game. Records:
-pgn FILE (tags, moves in short form, the game text, the result and its
reason) and -records DIR (each game as the engine's own game file, which
its "open" reads).

Adjudication ends a decided game on the engines' own scores (the last
"info" line's "score cs X", or "cp X", before each "bestmove", from the
mover's side; "score mate N" is beyond any bound), once the referee has said
that the game goes on. "-draw movenumber=N movecount=M score=S" draws it
after N full moves when both engines' scores have stayed within +/-S for
their last M moves each; "-resign movecount=M score=S twosided=false" makes
an engine resign when its score has been at or below -S for its last M
moves (with twosided=true, and its opponent's at or above +S for its last M
moves). A move without a score breaks every run. Without them no game is
adjudicated.

"tools/match.py verdict -variant TYPE GAMETEXT" prints the referee's verdict
on one game text, as the match would record it.
"""

import argparse
import math
import os
import queue
import random
import shlex
import subprocess
import sys
import threading
import time

GAME_TYPES = ("basic", "magician", "powermagician", "rescuegeneral", "rescuevorn")
START_TIMEOUT = 10.0  # seconds for the handshake of an engine that starts
QUERY_TIMEOUT = 10.0  # seconds for an answer of the referee or to "isready"
Z95 = 1.959963984540054


class EngineGone(Exception):
    """The engine ended, or left a command unanswered within its bound."""


class Engine:
    """An engine process spoken to through its pipes. A reader thread puts
    every line of its output on a queue, so that a wait for an answer has a
    deadline; None on the queue marks the end of its output."""

    def __init__(self, command, options=()):
        self.command = command
        self.options = list(options)
        self.process = None
        self.lines = None

    def start(self):
        self.process = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True).start()
        self.send("uci")
        self.expect("uciok", START_TIMEOUT)
        for name, value in self.options:
            self.send(f"setoption name {name} value {value}")
        self.sync()

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def send(self, line):
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except (BrokenPipeError, OSError, ValueError) as error:
            raise EngineGone("ended") from error

    def expect(self, wanted, timeout):
        """The first line that starts with wanted (a text, or a predicate on
        the line); EngineGone on the end of the output or when none comes
        within timeout seconds."""
        matches = wanted if callable(wanted) else lambda line: line.startswith(wanted)
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise EngineGone("no answer") from None
            if line is None:
                raise EngineGone("ended")
            if matches(line):
                return line

    def sync(self):
        self.send("isready")
        self.expect("readyok", QUERY_TIMEOUT)

    def stop(self):
        if self.process is None:
            return
        try:
            self.send("quit")
            self.process.wait(timeout=2)
        except (EngineGone, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        self.process = None


class GameState:
    """The referee's answer for one game text (the fields of "gamestate")."""

    def __init__(self, line):
        # The fields follow "gamestate ^" and end in " ^". A caret alone does
        # not part them: the short form of a captive's hand-over ends in one.
        fields = [""] + [f.strip() for f in line[len("gamestate ^"):].split(" ^")]
        fields += [""] * (7 - len(fields))
        self.fen, self.status, self.winner, self.reason = fields[1], fields[2] or "invalid", fields[3], fields[4]
        # Each legal move as TEXT,SAN,TYPE,SIEGE: the text to play, and its short form.
        self.moves = dict(entry.split(",")[:2] for entry in fields[5].split())
        self.game_file = fields[6].replace("|", "\n")

    def move_named(self, text):
        """The legal move's text that an engine's move text names, or None.
        The bare squares name the first listed move of them, as the engine's
        move reader takes them: the promotion where a declined promotion
        shares its squares. A letter must be the move's own: the new type's,
        or for a declined promotion the type the piece keeps."""
        for move in self.moves:
            if move[:4] == text[:4] and (len(text) == 4 or move.lower() == text.lower()):
                return move
        return None

    def white_to_move(self):
        return self.fen.split()[1:2] != ["b"]


class Referee:
    """A process of the engine that only answers queries about game texts."""

    def __init__(self, command):
        self.engine = Engine(command)
        self.variant = None

    def ask(self, variant, query, answer):
        """The answer line of a query (answer tells it from the parser's
        messages before it); the referee is started again once if it ended
        or hung."""
        for attempt in (1, 2):
            try:
                if not self.engine.alive():
                    self.engine.start()
                    self.variant = None
                if variant != self.variant:
                    self.engine.send(f"ucinewgame board {variant}")
                    self.variant = variant
                self.engine.send(query)
                return self.engine.expect(answer, QUERY_TIMEOUT)
            except EngineGone:
                self.engine.stop()
                if attempt == 2:
                    raise

    def state(self, variant, game_text):
        """The game state of a game text ("FEN startpos moves ...")."""
        return GameState(self.ask(variant, "gamestate " + game_text, "gamestate "))

    def close(self):
        self.engine.stop()


def game_text(start_fen, moves):
    return f"{start_fen} startpos moves {' '.join(moves)}".rstrip()


# ---------------------------------------------------------------- settings

class Player:
    """One side's engine with its own options and limits."""

    def __init__(self, words, index):
        self.name = f"engine{index}"
        self.command = None
        self.options = []
        self.base_ms = self.inc_ms = self.movetime_ms = None
        self.depth = self.nodes = None
        for word in words:
            key, sep, value = word.partition("=")
            if not sep:
                raise ValueError(f"'{word}' is not KEY=VALUE")
            if key == "cmd":
                self.command = shlex.split(value)
            elif key == "name":
                self.name = value
            elif key.startswith("option."):
                self.options.append((key[len("option."):], value))
            elif key == "tc":
                base, _, inc = value.partition("+")
                self.base_ms, self.inc_ms = round(float(base) * 1000), round(float(inc or 0) * 1000)
            elif key == "st":
                self.movetime_ms = round(float(value) * 1000)
            elif key in ("depth", "nodes"):
                setattr(self, key, int(value))
            else:
                raise ValueError(f"unknown engine setting '{key}'")
        if not self.command:
            raise ValueError(f"{self.name}: no cmd=")
        if self.base_ms is None and self.movetime_ms is None and self.depth is None and self.nodes is None:
            raise ValueError(f"{self.name}: no limit (tc=, st=, depth= or nodes=)")


def read_settings(option, words, defaults):
    """The KEY=VALUE words of an option over its defaults, each value read
    as its default's type (a number, or true/false)."""
    values = dict(defaults)
    for word in words:
        key, sep, text = word.partition("=")
        if not sep or key not in values:
            raise ValueError(f"{option}: unknown setting '{word}' (one of {', '.join(k + '=' for k in defaults)})")
        kind = type(defaults[key])
        try:
            values[key] = {"true": True, "false": False}[text] if kind is bool else kind(text)
        except (KeyError, ValueError):
            wanted = {bool: "true or false", int: "a whole number"}.get(kind, "a number")
            raise ValueError(f"{option}: '{word}' needs {wanted}") from None
    return values


def read_openings(path):
    openings = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            for prefix in ("position ", "fen "):
                if line.startswith(prefix):
                    line = line[len(prefix):]
            if line:
                openings.append(line)
    if not openings:
        raise ValueError(f"{path}: no openings")
    return openings


def split_opening(text):
    """An opening line as its start FEN ("" for the start board) and moves."""
    words = text.split()
    if "moves" in words:
        at = words.index("moves")
        fen_words, moves = words[:at], words[at + 1:]
    else:
        fen_words, moves = words, []
    if fen_words[-1:] == ["startpos"]:
        fen_words = fen_words[:-1]
    return " ".join(fen_words), moves


# ------------------------------------------------------------------ a game

FAULTS = ("time", "illegal", "crash", "no answer")


class Result:
    def __init__(self, score_white, reason, fault=None, faulty=None):
        self.score_white = score_white  # 1, 0.5, 0, or None for a game not counted
        self.reason = reason
        self.fault = fault      # one of FAULTS, or None
        self.faulty = faulty    # the index of the player at fault

    def text(self):
        return {1: "1-0", 0: "0-1", 0.5: "1/2-1/2"}.get(self.score_white, "*")


def verdict(state):
    """The result of a finished game from the referee's state, or None."""
    if state.status == "playing":
        return None
    if state.status == "invalid":
        return Result(None, "the referee refused the game text")
    score = {"white": 1, "black": 0}.get(state.winner, 0.5)
    return Result(score, state.reason or state.status)


def reported_score(line):
    """The score of an "info" line in hundredths of a sword from the mover's
    side (the engine's "cs", or "cp"), a mate as an infinite score (for the
    mover when N > 0, against it for "mate 0" and below), or None when the
    line has no score or is another line than the first of a MultiPV set."""
    words = line.split()
    if words[:1] != ["info"] or words[1:2] == ["string"] or "score" not in words:
        return None
    if "multipv" in words and words[words.index("multipv") + 1:][:1] != ["1"]:
        return None
    at = words.index("score")
    kind, value = (words[at + 1:at + 3] + ["", ""])[:2]
    try:
        number = int(value)
    except ValueError:
        return None
    if kind == "mate":
        return math.inf if number > 0 else -math.inf
    return number if kind in ("cs", "cp") else None


class Adjudication:
    """Ends games early on the engines' own scores: draw (movenumber=,
    movecount=, score=) and resign (movecount=, score=, twosided=) are the
    settings, each None when that kind is off."""

    DRAW = dict(movenumber=40, movecount=8, score=10)
    RESIGN = dict(movecount=3, score=1000, twosided=False)

    def __init__(self, draw_words, resign_words):
        self.draw = read_settings("-draw", draw_words, self.DRAW) if draw_words else None
        self.resign = read_settings("-resign", resign_words, self.RESIGN) if resign_words else None
        for option, rule in (("-draw", self.draw), ("-resign", self.resign)):
            if rule and (rule["movecount"] < 1 or rule["score"] < 0):
                raise ValueError(f"{option}: movecount= must be at least 1 and score= at least 0")

    def verdict(self, scores, full_moves, mover):
        """The Result that ends the game, or None. scores holds White's and
        Black's scores of their moves so far (NaN for a move reported without
        one, which ends every run), full_moves the full moves played, mover
        the colour that moved last."""
        if self.draw:
            count, bound = self.draw["movecount"], self.draw["score"]
            if full_moves >= self.draw["movenumber"] and all(
                    len(own) >= count and all(abs(x) <= bound for x in own[-count:]) for own in scores):
                return Result(0.5, "adjudication: draw")
        if self.resign:
            count, bound = self.resign["movecount"], self.resign["score"]
            # The mover first: with twosided=false both sides may be losing
            # in their own eyes, and the one that just said so resigns.
            for colour in (mover, 1 - mover):
                own, other = scores[colour][-count:], scores[1 - colour][-count:]
                if len(own) == count and all(x <= -bound for x in own) and (
                        not self.resign["twosided"] or len(other) == count and all(x >= bound for x in other)):
                    return Result(colour, f"{('WHITE', 'BLACK')[colour]} resigns by adjudication")
        return None


class Worker:
    """Plays games one after another with its own two engines and referee."""

    def __init__(self, match):
        self.match = match
        self.engines = [Engine(p.command, p.options) for p in match.players]
        self.referee = Referee(match.referee_command)

    def close(self):
        for engine in self.engines + [self.referee.engine]:
            engine.stop()

    def ready(self, index, variant):
        engine = self.engines[index]
        if not engine.alive():
            engine.start()
        engine.send(f"ucinewgame board {variant}")
        engine.sync()

    def play(self, variant, start_fen, opening_moves, white):
        """One game; white is the index of the player with White."""
        players = self.match.players
        colour_of = {white: 0, 1 - white: 1}
        for index in (0, 1):
            try:
                self.ready(index, variant)
            except EngineGone:
                self.engines[index].stop()
                return self.finish(Result(colour_of[index], "crash at the start", "crash", index), [], [])
        clock = [players[white].base_ms, players[1 - white].base_ms]
        moves = list(opening_moves)
        sans = []
        scores = ([], [])  # each colour's reported scores of its moves, for adjudication
        black_starts = start_fen.split()[1:2] == ["b"]
        state = self.referee.state(variant, game_text(start_fen, moves))
        if state.status != "playing":
            # An opening that does not set up, or ends the game, says nothing
            # about the engines.
            return self.finish(Result(None, f"the opening is {state.status}"), [], [], state)
        while not self.match.stopping.is_set():
            side = 0 if state.white_to_move() else 1
            over = verdict(state) or self.match.adjudication.verdict(scores, (len(moves) + black_starts) // 2,
                                                                      1 - side)
            if over:
                return self.finish(over, moves[len(opening_moves):], sans, state)
            if len(moves) - len(opening_moves) >= self.match.max_plies:
                return self.finish(Result(0.5, "ply limit"), moves[len(opening_moves):], sans, state)
            mover = white if side == 0 else 1 - white
            lost = side  # White's score when the mover loses
            outcome = self.ask_move(mover, (players[white], players[1 - white]), start_fen, moves, clock, side)
            if isinstance(outcome, Result):
                outcome.score_white = lost
                return self.finish(outcome, moves[len(opening_moves):], sans, state)
            text, score = outcome
            move = state.move_named(text)
            if move is None:
                return self.finish(Result(lost, f"illegal move {text}", "illegal", mover),
                                   moves[len(opening_moves):], sans, state)
            scores[side].append(math.nan if score is None else score)
            sans.append(state.moves[move])
            moves.append(move)
            state = self.referee.state(variant, game_text(start_fen, moves))
        return None

    def ask_move(self, mover, by_colour, start_fen, moves, clock, side):
        """The mover's move text with the score it reported last (None
        without one), or a Result for its fault. by_colour holds
        the players of White and Black, clock their times left (ms), side
        the colour to move."""
        engine = self.engines[mover]
        player = by_colour[side]
        limits = []
        if player.base_ms is not None:
            inc = [p.inc_ms or 0 for p in by_colour]
            limits += [f"wtime {max(0, clock[0] or 0)}", f"btime {max(0, clock[1] or 0)}", f"winc {inc[0]}",
                       f"binc {inc[1]}"]
        if player.movetime_ms is not None:
            limits.append(f"movetime {player.movetime_ms}")
        if player.depth is not None:
            limits.append(f"depth {player.depth}")
        if player.nodes is not None:
            limits.append(f"nodes {player.nodes}")
        budget = min(t for t in (clock[side] if player.base_ms is not None else None, player.movetime_ms,
                                 self.match.unbounded_ms) if t is not None)
        score = None

        def note_score(line):
            nonlocal score
            if (reported := reported_score(line)) is not None:
                score = reported
            return line.startswith("bestmove")

        started = time.monotonic()
        try:
            engine.send("position fen " + f"{start_fen} moves {' '.join(moves)}".rstrip())
            engine.send("go " + " ".join(limits))
            line = engine.expect(note_score, (budget + self.match.answer_margin_ms) / 1000)
        except EngineGone as gone:
            fault = "crash" if str(gone) == "ended" else "no answer"
            engine.stop()
            return Result(None, "crash" if fault == "crash" else "no bestmove in time", fault, mover)
        elapsed = round((time.monotonic() - started) * 1000)
        if player.base_ms is not None:
            clock[side] -= elapsed
            if clock[side] < -self.match.time_margin_ms:
                return Result(None, f"loses on time ({-clock[side]} ms over)", "time", mover)
            clock[side] += player.inc_ms
        words = line.split()
        return words[1] if len(words) > 1 else "(none)", score

    def finish(self, result, moves, sans, state=None):
        result.moves, result.sans = moves, sans
        result.game_file = state.game_file if state else ""
        return result


# ---------------------------------------------------------------- statistics

def elo(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / score - 1) + 0.0  # an even score prints as 0, not -0


def mean_and_variance(values):
    n = len(values)
    mu = sum(values) / n
    return mu, sum((x - mu) ** 2 for x in values) / n


def sprt_llr(values, outcomes, elo0, elo1):
    """The log-likelihood ratio of H1 (elo1) against H0 (elo0) for scores in
    [0, 1] (games, or pairs of games scored as their mean), each one of
    outcomes, with the normal approximation of the generalised SPRT: with
    the sample mean mu and variance var, LLR = n (s1 - s0) (2 mu - s0 - s1)
    / (2 var). An outcome not seen yet counts as 0.001 of a result, so the
    first few results, all alike, give a small variance but never none."""
    if not values:
        return 0.0
    counts = [max(values.count(x), 1e-3) for x in outcomes]
    n = sum(counts)
    mu = sum(c * x for c, x in zip(counts, outcomes)) / n
    var = sum(c * (x - mu) ** 2 for c, x in zip(counts, outcomes)) / n
    s0, s1 = (1 / (1 + 10 ** (-e / 400)) for e in (elo0, elo1))
    return n * (s1 - s0) * (2 * mu - s0 - s1) / (2 * var)


class Tally:
    """The results seen from the first engine's side, kept under a lock."""

    def __init__(self, names, sprt):
        self.names = names
        self.sprt = sprt
        self.lock = threading.Lock()
        self.scores = []          # the first engine's score of each game
        self.pair_scores = {}     # pair -> the first engine's scores in it
        self.reasons = {}
        self.faults = [dict.fromkeys(FAULTS, 0), dict.fromkeys(FAULTS, 0)]
        self.void = 0

    def add(self, pair, first_score, result):
        with self.lock:
            end = result.fault or result.reason
            self.reasons[end] = self.reasons.get(end, 0) + 1
            if result.fault:
                self.faults[result.faulty][result.fault] += 1
            if first_score is None:
                self.void += 1
                return
            self.scores.append(first_score)
            self.pair_scores.setdefault(pair, []).append(first_score)

    def pairs(self):
        return [sum(s) / 2 for s in self.pair_scores.values() if len(s) == 2]

    def wdl(self):
        return self.scores.count(1), self.scores.count(0), self.scores.count(0.5)

    def llr(self):
        pairs = self.pairs()
        if pairs:
            return sprt_llr(pairs, (0, 0.25, 0.5, 0.75, 1), self.sprt["elo0"], self.sprt["elo1"])
        return sprt_llr(self.scores, (0, 0.5, 1), self.sprt["elo0"], self.sprt["elo1"])

    def sprt_bounds(self):
        alpha, beta = self.sprt["alpha"], self.sprt["beta"]
        return math.log(beta / (1 - alpha)), math.log((1 - beta) / alpha)

    def sprt_verdict(self):
        # The variance of the first few results says little: however alike
        # they are, no verdict comes before min_games games.
        if len(self.scores) < self.sprt["min_games"]:
            return "continue"
        lower, upper = self.sprt_bounds()
        llr = self.llr()
        return "H1 accepted" if llr >= upper else "H0 accepted" if llr <= lower else "continue"

    def score_line(self):
        w, l, d = self.wdl()
        n = len(self.scores)
        return f"Score of {self.names[0]} vs {self.names[1]}: {w} - {l} - {d}  [{(w + d / 2) / n if n else 0:.3f}] {n}"

    def summary(self):
        lines = [self.score_line()]
        if self.scores:
            # The interval from the pairs where every opening was played with
            # both colours (their scores are less spread), else from the games.
            pairs = self.pairs()
            values, kind = (pairs, "pentanomial") if len(pairs) >= 2 else (self.scores, "trinomial")
            mu, var = mean_and_variance(values)
            margin = Z95 * math.sqrt(var / len(values))
            low, high = elo(mu - margin), elo(mu + margin)
            w, l, _ = self.wdl()
            los = 0.5 * (1 + math.erf((w - l) / math.sqrt(2 * (w + l)))) if w + l else 0.5
            lines.append(f"Elo difference: {elo(mu):.1f} +/- {(high - low) / 2:.1f} [{low:.1f}, {high:.1f}] "
                         f"(95 %, {kind}), LOS {100 * los:.1f} %")
            if pairs:
                counts = [sum(1 for p in pairs if p == k / 4) for k in range(5)]
                lines.append("Pairs scoring 0, 1/4, 1/2, 3/4, 1: " + " ".join(map(str, counts)))
        if self.sprt:
            lower, upper = self.sprt_bounds()
            s = self.sprt
            lines.append(f"SPRT elo0={s['elo0']:g} elo1={s['elo1']:g} alpha={s['alpha']:g} beta={s['beta']:g}: "
                         f"LLR {self.llr():.2f} [{lower:.2f}, {upper:.2f}], {self.sprt_verdict()}")
        lines.append("Ends: " + ", ".join(f"{r} {c}" for r, c in sorted(self.reasons.items(), key=lambda x: (-x[1], x[0]))))
        for name, faults in zip(self.names, self.faults):
            lines.append(f"Faults of {name}: " + ", ".join(f"{k} {v}" for k, v in faults.items()))
        if self.void:
            lines.append(f"Void games (an opening that does not set up or ends the game): {self.void}")
        return "\n".join(lines)


# ------------------------------------------------------------------ the match

class Match:
    def __init__(self, args):
        self.players = [Player(words + args.each, i + 1) for i, words in enumerate(args.engine)]
        if self.players[0].name == self.players[1].name:
            self.players[1].name += "'"
        self.referee_command = shlex.split(args.referee) if args.referee else self.players[0].command
        self.variants = args.variant.split(",")
        for v in self.variants:
            if v not in GAME_TYPES:
                raise ValueError(f"unknown game type '{v}' (one of {', '.join(GAME_TYPES)})")
        self.openings = read_openings(args.openings) if args.openings else None
        self.random_plies, self.seed = args.random_plies, args.seed
        self.games, self.max_plies = args.games + args.games % 2, args.max_plies
        self.time_margin_ms, self.answer_margin_ms = args.time_margin, args.answer_margin
        self.unbounded_ms = 3_600_000
        sprt = None
        if args.sprt:
            sprt = read_settings("-sprt", args.sprt, dict(elo0=0.0, elo1=10.0, alpha=0.05, beta=0.05, min_games=20))
        self.tally = Tally([p.name for p in self.players], sprt)
        self.adjudication = Adjudication(args.draw, args.resign)
        self.pgn = open(args.pgn, "w", encoding="utf-8") if args.pgn else None
        self.records = args.records
        if self.records:
            os.makedirs(self.records, exist_ok=True)
        self.next_game = 0
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.opening_cache = {}
        self.quiet = args.quiet

    def opening(self, pair, referee):
        """The variant, start FEN and opening moves of a pair."""
        with self.lock:
            if pair in self.opening_cache:
                return self.opening_cache[pair]
        variant = self.variants[pair % len(self.variants)]
        if self.openings:
            fen, moves = split_opening(self.openings[pair % len(self.openings)])
            if not fen:
                fen = referee.state(variant, "startpos moves").fen
        else:
            fen, moves = self.random_opening(variant, pair, referee)
        with self.lock:
            self.opening_cache[pair] = (variant, fen, moves)
        return variant, fen, moves

    def random_opening(self, variant, pair, referee):
        """Random legal plies from the start board, the same for a given seed
        and pair; an opening that ends the game is drawn again."""
        fen = referee.state(variant, "startpos moves").fen
        rng = random.Random(f"{self.seed}/{pair}")
        for _ in range(100):
            moves = []
            state = referee.state(variant, game_text(fen, moves))
            while len(moves) < self.random_plies and state.status == "playing":
                moves.append(rng.choice(sorted(state.moves)))
                state = referee.state(variant, game_text(fen, moves))
            if state.status == "playing":
                return fen, moves
        raise RuntimeError("no random opening keeps the game going")

    def take_game(self):
        with self.lock:
            if self.stopping.is_set() or self.next_game >= self.games:
                return None
            self.next_game += 1
            return self.next_game - 1

    def run_worker(self):
        worker = Worker(self)
        try:
            while (number := self.take_game()) is not None:
                pair, white = number // 2, number % 2
                variant, fen, moves = self.opening(pair, worker.referee)
                result = worker.play(variant, fen, moves, white)
                if result is None:
                    break
                self.record(number, pair, white, variant, fen, moves, result)
        except Exception as error:  # a referee that cannot be started: the match stops
            print(f"worker stopped: {error}", file=sys.stderr, flush=True)
            self.stopping.set()
        finally:
            worker.close()

    def record(self, number, pair, white, variant, fen, opening_moves, result):
        names = [self.players[white].name, self.players[1 - white].name]
        first = None if result.score_white is None else (result.score_white if white == 0 else 1 - result.score_white)
        self.tally.add(pair, first, result)
        with self.lock:
            if self.pgn:
                self.write_pgn(number, names, variant, fen, opening_moves, result)
            if self.records:
                with open(os.path.join(self.records, f"game-{number + 1:05d}.txt"), "w", encoding="utf-8") as f:
                    f.write(result.game_file + "\n")
            if not self.quiet:
                print(f"Game {number + 1} ({names[0]} vs {names[1]}, {variant}): {result.text()} {{{result.reason}}}",
                      flush=True)
                print(self.tally.score_line(), flush=True)
            if self.tally.sprt and self.tally.sprt_verdict() != "continue":
                self.stopping.set()

    def write_pgn(self, number, names, variant, fen, opening_moves, result):
        black_first = fen.split()[1:2] == ["b"] and not opening_moves
        tags = [("Event", "vorn match"), ("Round", f"{number // 2 + 1}.{number % 2 + 1}"), ("White", names[0]),
                ("Black", names[1]), ("Variant", variant), ("FEN", fen), ("Opening", " ".join(opening_moves)),
                ("Result", result.text()), ("Termination", result.reason),
                ("GameText", game_text(fen, opening_moves + result.moves))]
        text = "".join(f'[{k} "{v}"]\n' for k, v in tags) + "\n"
        ply0 = len(opening_moves) + (1 if black_first else 0)
        words = []
        for i, san in enumerate(result.sans):
            ply = ply0 + i
            if ply % 2 == 0:
                words.append(f"{ply // 2 + 1}.")
            elif i == 0:
                words.append(f"{ply // 2 + 1}...")
            words.append(san)
        words.append(result.text())
        self.pgn.write(text + " ".join(words) + "\n\n")
        self.pgn.flush()

    def run(self, jobs):
        threads = [threading.Thread(target=self.run_worker, daemon=True) for _ in range(jobs)]
        for t in threads:
            t.start()
        try:
            for t in threads:
                while t.is_alive():
                    t.join(0.5)
        except KeyboardInterrupt:
            self.stopping.set()
            for t in threads:
                t.join(10)
        if self.pgn:
            self.pgn.close()
        print(self.tally.summary(), flush=True)


def run_verdict(argv):
    parser = argparse.ArgumentParser(prog="match.py verdict", description="The referee's verdict on a game text.")
    parser.add_argument("-referee", default="build/vorn", help="the engine that referees (default build/vorn)")
    parser.add_argument("-variant", default="magician", choices=GAME_TYPES)
    parser.add_argument("text", nargs="+", help='the game text: "FEN startpos moves ..." or "startpos moves ..."')
    args = parser.parse_args(argv)
    referee = Referee(shlex.split(args.referee))
    try:
        state = referee.state(args.variant, " ".join(args.text))
    finally:
        referee.close()
    result = verdict(state)
    print(f"{state.status} {state.winner}: " + (f"{result.text()} {{{result.reason}}}" if result else
                                                f"* {{{len(state.moves)} legal moves}}"))
    return 0


def main(argv):
    if argv[:1] == ["verdict"]:
        return run_verdict(argv[1:])
    parser = argparse.ArgumentParser(prog="match.py", description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("-engine", nargs="+", action="append", required=True, metavar="KEY=VALUE",
                        help="an engine: cmd=, name=, option.NAME=, tc=, st=, depth=, nodes= (given twice)")
    parser.add_argument("-each", nargs="+", default=[], metavar="KEY=VALUE", help="settings for both engines")
    parser.add_argument("-games", type=int, default=20, help="games to play, two per opening (default 20)")
    parser.add_argument("-j", type=int, default=1, help="games played at once (default 1)")
    parser.add_argument("-variant", default="magician", help="game types, separated by commas (default magician)")
    parser.add_argument("-openings", help="a file of openings, one FEN or game text a line")
    parser.add_argument("-random-plies", type=int, default=8, help="random plies of an opening (default 8)")
    parser.add_argument("-seed", default="1", help="seed of the random openings (default 1)")
    parser.add_argument("-sprt", nargs="+", metavar="KEY=VALUE",
                        help="stop on a verdict: elo0=, elo1=, alpha=, beta=, min_games= (default 0 10 0.05 0.05 20)")
    parser.add_argument("-draw", nargs="+", metavar="KEY=VALUE",
                        help="adjudicate a draw: movenumber=, movecount=, score= (default 40 8 10)")
    parser.add_argument("-resign", nargs="+", metavar="KEY=VALUE",
                        help="adjudicate a loss: movecount=, score=, twosided= (default 3 1000 false)")
    parser.add_argument("-referee", help="the engine command that referees (default the first engine's)")
    parser.add_argument("-max-plies", type=int, default=1000, help="a game this long is drawn (default 1000)")
    parser.add_argument("-time-margin", type=int, default=50,
                        help="ms a move may go over an empty clock before it loses on time (default 50)")
    parser.add_argument("-answer-margin", type=int, default=2000,
                        help="ms past a move's budget after which a missing bestmove loses (default 2000)")
    parser.add_argument("-pgn", help="write the games to this file")
    parser.add_argument("-records", help="write each game as a game file into this folder")
    parser.add_argument("-quiet", action="store_true", help="print only the summary")
    args = parser.parse_args(argv)
    if len(args.engine) != 2:
        parser.error("give -engine twice")
    try:
        match = Match(args)
    except (ValueError, OSError) as error:
        parser.error(str(error))
    match.run(max(1, args.j))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
