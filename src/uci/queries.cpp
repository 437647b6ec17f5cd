// The queries of a graphical client and the move statistics of the console.
// A client asks whether a move a person just made is legal, whether it ends
// the game, which moves follow, where the leaders are threatened, and how
// moves read in short notation. These questions come while the engine may
// be searching, so they are answered on a position of their own with their
// own set-up bookkeeping: asking never changes the console game, its move
// list, or anything the search reads.
#include "queries.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "bitboard.h"
#include "console.h"
#include "material.h"
#include "misc.h"
#include "movegen.h"
#include "notation.h"
#include "position.h"
#include "uci.h"

namespace {

// The queries' own position and the bookkeeping of its last set-up; the
// position links into the states kept here until the next query.
Position QueryPosition;
SetupRecord QuerySetup;

// The rest of a command's line as its words, each followed by a blank.
std::string remaining_words(std::istream& is) {
  std::string text, word;
  while (is >> word)
    text += word + " ";
  return text;
}

// Sets the queries' own position up from a client's game text: either
// "startpos moves ..." or the FEN fields, which may go on with " startpos
// moves " and the moves of the game; the text becomes one the position
// parser reads. False when it does not set up.
bool set_up_game_text(Position& pos, std::string& gameText) {
  if (gameText.rfind("startpos moves", 0) != 0)
    gameText = "fen " + gameText;
  std::istringstream is(gameText);
  return set_position(pos, is, QuerySetup);
}

std::string lower_case_moves(const Position& pos) {
  std::string moves = getLegalMovesListAsString(pos);
  to_lowercase(moves);
  return moves;
}

// The legal moves of the side not to move, as if it were its turn: a pass
// on a copy of the position. The pass needs a position out of check, so
// the copy forgets its checkers first and then finds those of the side
// that now moves.
std::string other_side_moves(const Position& pos) {
  Position other(pos);
  // The copy's current record is its own, not one of pos's chain.
  const_cast<StateInfo*>(other.state())->checkersBB = 0;
  StateInfo passed;
  other.do_null_move<true>(passed);
  other.setInitialCheckers();
  return lower_case_moves(other);
}

}  // namespace

std::string getLegalMovesListAsString(const Position& pos) {
  std::string moves;
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    moves += _SQ(from_square(ms.move)) + _SQ(to_square(ms.move)) + " ";
  return moves;
}

bool isLegalMoveMateDraw_gui(std::string move, std::string gameText, int& mate, std::string& drawReason,
                             std::string& threatsBefore, std::string& threatsAfter, std::string& legalBefore,
                             std::string& legalAfter, std::string& legalOther, int& phase, std::string& san) {
  mate = 0;
  phase = 0;
  Position& pos = QueryPosition;
  if (!set_up_game_text(pos, gameText))
    return false;

  phase = Material::game_phase(pos);
  drawReason.clear();
  threatsBefore = pos.getLeaderThreats(pos.checkers());
  legalBefore = lower_case_moves(pos);
  legalOther = other_side_moves(pos);

  const Move m = move_from_uci(pos, move, VORN_NOTATION);
  if (m == MOVE_NONE)
    return false;
  san = move_to_san(pos, m, VORN_NOTATION, false);

  CheckInfo ci(pos);
  StateInfo st;
  pos.do_move(m, st, ci, pos.move_attacks_leader(m, ci));
  threatsAfter = pos.getLeaderThreats(pos.checkers());
  legalAfter = lower_case_moves(pos);
  Color winner;
  if (legalAfter.empty() || (do_siege1 && pos.isSiege1Win(winner)))
    mate = 1;
  else {
    // The reason is the one of the position before the move: a client
    // reads it as the state of the game it showed.
    pos.undo_move(m);
    pos.is_draw_gui<true, true>(&drawReason);
  }
  return true;
}

bool convertMovesToSan(Position& pos, std::string& text, std::string& out) {
  out.clear();
  std::istringstream is(text);
  std::string word, fen;
  is >> word;  // "fen"
  while (is >> word && word != "moves")
    fen += word + " ";
  if (!setup_fen(pos, fen))
    return false;
  QuerySetup.states = std::make_shared<Search::StateStack>();

  while (is >> word) {
    const Move m = quick_move_from_uci(pos, word);
    if (m == MOVE_NONE)
      return true;
    CheckInfo ci(pos);
    if (!pos.is_valid_move(m) || !pos.is_tt_move_legal(m) || !pos.pl_move_is_legal(m, ci.pinned)) {
      out += " ?Illegal move..." + word + "\n";
      return false;
    }
    out += move_to_san(pos, m, VORN_NOTATION, false) + " ";
    QuerySetup.states->emplace_back();
    pos.do_move(m, QuerySetup.states->back(), ci, pos.move_attacks_leader(m, ci));
  }
  return true;
}

void displayMoveStats(const Position& pos, Move m) {
  const SiegeType kind = siege_type_of(m);
  const MoveType type = type_of(m);
  std::cout << "Move:";
  pos.displayMove(m);
  std::cout << " dropoff:" << (kind == CAPTIVE_DROPOFF) << ",transfer:" << (kind == CAPTIVE_TRANSFER)
            << ",pickup:" << (kind == CAPTIVE_PICKUP) << ",isDemotion:" << (type == DEMOTION)
            << ",isPromotion:" << (type == PROMOTION) << ",isExchange:" << (type == EXCHANGE)
            << ",isSiege1Exchange:" << pos.is_captive_handover(m) << "\n";
  for (Color c = WHITE; c <= BLACK; ++c) {
    const char* side = c == WHITE ? "[WHITE]:" : "[BLACK]:";
    std::cout << ",siege2CaptiveSquare" << side << _SQ(pos.siege2_captive_square(c)) << ",siege2LastCaptiveSquare"
              << side << _SQ(pos.siege2_last_captive_square(c)) << ",siege2CaptiveAlive" << side
              << pos.siege2_captive_alive(c) << ",siege2CaptiveReleased" << side << pos.siege2_captive_released(c)
              << "\n";
  }
  const StateInfo* st = pos.state();
  std::cout << "st->siege2_color=" << st->siege2_color << ",st->isSuccessfulDropoff=" << st->isSuccessfulDropoff
            << ",st->isSiege2EnemyTransferKill=" << st->isSiege2EnemyTransferKill << std::endl;
}

// "checklegalitymatedraw move gameText": one line that the client splits
// at "^": the result, the mate flag, then the draw reason, the threats
// before and after the move, the legal moves before and after it, those of
// the side not to move, the game phase and the short form.
void Queries::check_legality_mate_draw(CommandContext& ctx) {
  std::string move;
  ctx.is >> move;
  int mate = 0, phase = 0;
  std::string drawReason, threatsBefore, threatsAfter, legalBefore, legalAfter, legalOther, san;
  const bool legal = isLegalMoveMateDraw_gui(move, remaining_words(ctx.is), mate, drawReason, threatsBefore,
                                             threatsAfter, legalBefore, legalAfter, legalOther, phase, san);
  sync_cout << legal << " " << mate << " ^" << drawReason << " ^" << threatsBefore << " ^" << threatsAfter << " ^"
            << legalBefore << " ^" << legalAfter << " ^" << legalOther << " ^" << phase << " ^" << san << " ^"
            << sync_endl;
}

// "convertmovestosan FEN [moves ...]": the short forms of the moves, or
// "<none>" when there are none. The answer is one line, also after an
// illegal move: a client reads one line per query, and a line break inside
// the answer would be taken for the answer to its next one.
void Queries::convert_moves_to_san(CommandContext& ctx) {
  std::string text = "fen " + remaining_words(ctx.is);
  std::string out;
  const bool ok = convertMovesToSan(QueryPosition, text, out);
  if (ok && out.empty())
    out = "<none>";
  if (!out.empty() && out.back() == '\n')
    out.pop_back();
  sync_cout << out << " " << sync_endl;
}

namespace {

// How a game text's position ends the game, in the words of the answer of
// "gamestate": the status, the winner and the reason.
struct GameEnd {
  const char* status = "playing";
  const char* winner = "none";
  std::string reason;
};

const char* winner_word(Color c) { return c == WHITE ? "white" : "black"; }

GameEnd game_end(const Position& pos) {
  GameEnd end;
  Color winner = WHITE;
  const Color us = pos.side_to_move();
  if (pos.noVorns()) {
    // A side without a leader has lost; with none on either side nobody won.
    const bool whiteLeads = pos.vorn_square(WHITE) != NO_SQUARE, blackLeads = pos.vorn_square(BLACK) != NO_SQUARE;
    end.status = "leader";
    if (whiteLeads != blackLeads)
      end.winner = winner_word(whiteLeads ? WHITE : BLACK);
    end.reason = std::string(white_or_black(whiteLeads ? BLACK : WHITE)) + " has no leader left";
  } else if (pos.gameIsOver(winner)) {
    end.status = "captive";
    end.winner = winner_word(winner);
    end.reason = std::string(white_or_black(winner)) + " carried the captive home";
  } else if (MoveList<LEGAL>(pos).size() == 0) {
    // The side that cannot move has lost, as the console announces it.
    end.status = "nomoves";
    end.winner = winner_word(~us);
    end.reason = std::string(white_or_black(us)) + " can't move";
  } else if (pos.is_draw_gui<true, true>(&end.reason))
    end.status = "draw";
  return end;
}

// The words of a move's type and siege kind, indexed by their two bits.
constexpr const char* MoveTypeWords[] = {"normal", "promotion", "demotion", "exchange"};
constexpr const char* SiegeKindWords[] = {"none", "dropoff", "pickup", "transfer"};

const char* move_type_word(Move m) { return MoveTypeWords[type_of(m) >> 14]; }
const char* siege_kind_word(Move m) { return SiegeKindWords[siege_type_of(m) >> 12]; }

// Every legal move of the position, as "TEXT,SAN,TYPE,SIEGE", each
// followed by a blank. The text is the one the engine writes in a game
// text, with the letter of the new type (or, for a declined promotion, of
// the type the piece keeps), so that it reads back as this very move.
std::string legal_move_entries(Position& pos) {
  std::string entries;
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    std::string text = move_to_uci(ms.move, false, VORN_NOTATION, &pos, false);
    text.erase(text.find_last_not_of(' ') + 1);
    entries += text + "," + move_to_san(pos, ms.move, VORN_NOTATION, false) + "," + move_type_word(ms.move) + "," +
               siege_kind_word(ms.move) + " ";
  }
  return entries;
}

// The game file text of a game text with its lines joined by "|": the
// answer is one line.
std::string one_line_game_file(const std::string& gameText) {
  std::string text = gameFileText(gameText.rfind("startpos moves", 0) == 0
                                      ? "fen " + std::string(StartFEN) + " " + gameText
                                      : fixupFenWithStartPosMoves(gameText));
  std::replace(text.begin(), text.end(), '\n', '|');
  return text;
}

}  // namespace

// "gamestate gameText": what a board shows of a game text: the FEN of its
// position, whether and how the game has ended there, the legal moves, and
// the game file text of the game. One line split at "^"; a text that does
// not set up answers the status "invalid" with the other fields empty.
void Queries::game_state(CommandContext& ctx) {
  std::string gameText = remaining_words(ctx.is);
  Position& pos = QueryPosition;
  if (!set_up_game_text(pos, gameText)) {
    sync_cout << "gamestate ^ ^invalid ^none ^ ^ ^ ^" << sync_endl;
    return;
  }
  const GameEnd end = game_end(pos);
  const std::string moves = std::string(end.status) == "playing" ? legal_move_entries(pos) : "";
  sync_cout << "gamestate ^" << pos.fen() << " ^" << end.status << " ^" << end.winner << " ^" << end.reason << " ^"
            << moves << " ^" << one_line_game_file(gameText) << " ^" << sync_endl;
}

// "dms": the statistics of the last move of the game, on the position
// before it. The walking commands keep counting the whole game.
void Queries::move_stats(CommandContext&) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(GameTextLock);
    text = searchFen;
  }
  std::string word = getNextUndoMove(text, false);
  const int gameLength = rix_last;
  const bool setUp = setupBoardPosition(loop_position(), text, true);
  rix_last = gameLength;
  if (!setUp || word.empty())
    return;
  const Move m = quick_move_from_uci(loop_position(), word);
  if (m != MOVE_NONE)
    displayMoveStats(loop_position(), m);
}
