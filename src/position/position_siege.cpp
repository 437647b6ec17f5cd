// Siege modes: the tower and captive settings, the standard set-ups, the
// siege kind of a move, the win and threat tests, the siege score that the
// evaluation adds, and the consistency checks of the captive state.
#include <iostream>

#include "bitcount.h"
#include "misc.h"
#include "position.h"

Bitboard siege1BoardHalf[2];
Bitboard siegeSwordSquaresBB[2];
int siege1CaptiveValue = 100;
int siege1PieceWeightOnCaptivePickup[PIECE_TYPE_NB] = {0, 5, 0, 20, 40, 5, 100, 60, 120, 140, 50, 15, 0, 0, 0, 0};
Score siege1CaptivePickupValue[24];
const int SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS = 120;
Score SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE =
    pack_score(SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS, SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS);
bool debugSiegeChecks = false;

namespace {

// Which of the two square colours of the board s lies on: a sword moves
// along its own colour and can never reach a win square of the other one.
Bitboard swordSquaresOf(Square s) {
  return (siegeSwordSquaresBB[0] & s) ? siegeSwordSquaresBB[0] : siegeSwordSquaresBB[1];
}

}  // namespace

// The standard siege set-up of the active mode; the score tables and the
// fixed square sets are filled first when the command loop starts.
void Position::initSiege(bool tablesDone) {
  if (!tablesDone) {
    for (int i = 0; i < 12; ++i) {
      const int v = siege1CaptiveValue + siege1PieceWeightOnCaptivePickup[i];
      siege1CaptivePickupValue[i] = pack_score(v, v);
      siege1CaptivePickupValue[12 + i] = -pack_score(v, v);
    }
    siegeSwordSquaresBB[0] = siegeSwordSquaresBB[1] = 0;
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      siegeSwordSquaresBB[(int(file_of(s)) + int(rank_of(s))) & 1] |= s;
    siege1BoardHalf[WHITE] = RankBB[RANK_1] | RankBB[RANK_2] | RankBB[RANK_3] | RankBB[RANK_4];
    siege1BoardHalf[BLACK] = ~siege1BoardHalf[WHITE];
    SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE =
        pack_score(SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS, SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS);
  }

  // The fields of the mode not played stay empty, so nothing reads a stale
  // tower or captive from them.
  siege1CaptiveSquare = siege1LastCaptiveSquare = NO_SQUARE;
  siege1TowerBB = siege1TowerPickupBB = 0;
  for (Color c = WHITE; c <= BLACK; ++c) {
    siege2CaptiveSquare[c] = siege2LastCaptiveSquare[c] = NO_SQUARE;
    siege2TowerBB[c] = siege2TowerPickupBB[c] = 0;
    siege2CaptiveAlive[c] = siege2CaptiveReleased[c] = false;
  }

  if (do_siege1) {
    siegeSettings.siege1TowerStartBB = SIEGE1_TOWER_DEFAULT_BB;
    siege1TowerBB = siegeSettings.siege1TowerStartBB;
    siegeSettings.siege1WinSquare[WHITE] = SIEGE1_WIN_SQUARE_DEFAULT[WHITE];
    siegeSettings.siege1WinSquare[BLACK] = SIEGE1_WIN_SQUARE_DEFAULT[BLACK];
  } else if (do_siege2) {
    for (Color c = WHITE; c <= BLACK; ++c) {
      siegeSettings.siege2TowerStartBB[c] = SIEGE2_TOWER_DEFAULT_BB[c];
      siege2TowerBB[c] = siegeSettings.siege2TowerStartBB[c];
      siege2CaptiveAlive[c] = true;
    }
    siegeSettings.siege1WinSquare[WHITE] = SIEGE2_DROPOFF_SQUARE_DEFAULT[WHITE];
    siegeSettings.siege1WinSquare[BLACK] = SIEGE2_DROPOFF_SQUARE_DEFAULT[BLACK];
  } else
    return;

  for (Color c = WHITE; c <= BLACK; ++c) {
    siegeSettings.siege1WinBB[c] = square_bb(siegeSettings.siege1WinSquare[c]);
    siegeSettings.siege1NWinBBSquares[c] = 1;
  }
}

// The siege kind of a from-to pair: carrying, picking up or dropping off the
// captive, or nothing. The mover's colour plays no part.
SiegeType Position::siegeTypeOf(Square from, Square to, MoveType mt) const {
  if (do_siege1) {
    const Square c = siege1CaptiveSquare;
    const bool captiveFree = c == NO_SQUARE || board[c] == NO_PIECE;
    const bool breachedFree = (siege1TowerPickupBB & to) && captiveFree;
    if (mt == DEMOTION)
      return breachedFree ? CAPTIVE_PICKUP : SIEGE_NORMAL;
    if (mt == EXCHANGE)
      return to == c || breachedFree ? CAPTIVE_PICKUP : SIEGE_NORMAL;
    if (from == c)
      return CAPTIVE_TRANSFER;
    if (to == c || breachedFree)
      return CAPTIVE_PICKUP;
    return SIEGE_NORMAL;
  }

  if (do_siege2) {
    if (mt == DEMOTION || mt == EXCHANGE)
      return SIEGE_NORMAL;
    for (Color c = WHITE; c <= BLACK; ++c)
      if (siege2CaptiveSquare[c] == from && siege2CaptiveAlive[c] && !siege2CaptiveReleased[c])
        return (siege1_win_bb(c) & from) ? CAPTIVE_DROPOFF : CAPTIVE_TRANSFER;
    for (Color c = WHITE; c <= BLACK; ++c)
      if (siege2CaptiveSquare[c] == to && siege2CaptiveAlive[c] && !siege2CaptiveReleased[c])
        return CAPTIVE_PICKUP;
    for (Color c = WHITE; c <= BLACK; ++c) {
      const Square cs = siege2CaptiveSquare[c];
      if ((siege2TowerPickupBB[c] & to) && (cs == NO_SQUARE || board[cs] == NO_PIECE) && siege2CaptiveAlive[c] &&
          !siege2CaptiveReleased[c])
        return CAPTIVE_PICKUP;
    }
  }
  return SIEGE_NORMAL;
}

// Mode 1: the captive is held on a win square. The square decides the
// winner, whoever holds the captive there.
bool Position::isSiege1Win(Color& winner) const {
  if (!do_siege1 || siege1CaptiveSquare == NO_SQUARE || board[siege1CaptiveSquare] == NO_PIECE)
    return false;
  if (siege1_win_bb(WHITE) & siege1CaptiveSquare) {
    winner = WHITE;
    return true;
  }
  if (siege1_win_bb(BLACK) & siege1CaptiveSquare) {
    winner = BLACK;
    return true;
  }
  return false;
}

bool Position::gameIsOver(Color& winner) const { return do_siege1 && isSiege1Win(winner); }

// Mode 1: m carries the captive onto one of the mover's win squares.
bool Position::isSiege1WinMove(Move m) const {
  return do_siege1 && siege_type_of(m) == CAPTIVE_TRANSFER && type_of(m) != DEMOTION &&
         (siege1_win_bb(sideToMove) & to_square(m));
}

// Mode 1: the holder of the captive can carry it onto a win square on its
// next move without the enemy being able to stop it there.
bool Position::isSiege1WinImminent(Color& c) const {
  if (!do_siege1)
    return false;
  const Square cs = siege1CaptiveSquare;
  if (cs == NO_SQUARE || board[cs] == NO_PIECE)
    return false;
  const Piece holder = board[cs];
  const PieceType h = type_of(holder);
  c = color_of(holder);
  if (isMountPieceType(h) && !(PseudoAttacks[h][cs] & siege1_win_bb(c)))
    return false;
  Bitboard w = _attacks_from(holder, cs, pieces(), false) & siege1_win_bb(c) & ~pieces(c);
  if (!w)
    return false;

  // A single leader may only step onto a win square the enemy does not
  // attack once the leader has left the captive square.
  if (vorn_square(c) == cs && !hasMultipleLeaders(c)) {
    const Bitboard capable = pieces(~c) & getAttackMaskToLeader(c, nullptr);
    while (w) {
      const Square s = pop_lsb(&w);
      if (!(attackers_to(s, pieces() ^ cs) & capable))
        return true;
    }
    return false;
  }

  // A magician cannot walk onto a square its demotion reaches (the pair
  // would be a demotion), so such a square is no way to win.
  if (isMagicianPieceType(h)) {
    while (w)
      if (!is_demotion_move(cs, pop_lsb(&w)))
        return true;
    return false;
  }
  return true;
}

// Mode 1: the opponent holds the captive and reaches one of its win squares.
bool Position::enemyIsOneMoveFromSiege1Win() const {
  if (!do_siege1)
    return false;
  const Square cs = siege1CaptiveSquare;
  if (cs == NO_SQUARE || board[cs] == NO_PIECE)
    return false;
  const Color them = ~sideToMove;
  const Piece holder = board[cs];
  if (color_of(holder) != them)
    return false;
  if (isMountPieceType(type_of(holder)) && !(PseudoAttacks[type_of(holder)][cs] & siege1_win_bb(them)))
    return false;
  return _attacks_from(holder, cs, pieces(), false) & siege1_win_bb(them);
}

// The mover is its side's single leader and m walks it into an intact
// tower square, where it would vanish.
bool Position::isSingleLeaderWalksIntoTower(Move m) const {
  const Color us = sideToMove;
  return from_square(m) == vorn_square(us) && !hasMultipleLeaders(us) && (towers() & to_square(m));
}

bool Position::isStandardSiege1TowerConfiguration() const {
  return do_siege1 && siege1TowerBB == SIEGE1_TOWER_DEFAULT_BB && !siege1TowerPickupBB &&
         (siege1CaptiveSquare == NO_SQUARE || board[siege1CaptiveSquare] == NO_PIECE);
}

int Position::siege1NTowerCornersIntact() const { return popcount(siege1TowerBB); }

int Position::siege2NTowerCornersIntact() const { return popcount(siege2TowerBB[WHITE] | siege2TowerBB[BLACK]); }

// Mode 2: nobody has touched c's tower and its captive still waits there.
bool Position::siege2TowerUntouched(Color c) const {
  return !siege2TowerPickupBB[c] && siege2TowerBB[c] == siegeSettings.siege2TowerStartBB[c] &&
         siege2CaptiveAlive[c] && !siege2CaptiveReleased[c];
}

// The siege score from white's point of view, both halves equal.
Score Position::compute_psq_siege_score() const {
  if (do_siege1) {
    const int v = scoreSiege1CaptiveHolder(WHITE, false);
    return pack_score(v, v);
  }
  if (do_siege2) {
    int v = 0;
    for (Color c = WHITE; c <= BLACK; ++c) {
      const Square cs = siege2CaptiveSquare[c];
      v += scoreSiege2CaptiveHolder(cs == NO_SQUARE ? NO_PIECE : board[cs], WHITE, c, false);
    }
    return pack_score(v, v);
  }
  return SCORE_ZERO;
}

// Mode 1 score for side c: the worth of holding the captive near one's win
// square, plus the intact tower squares left on the opponent's half.
int Position::scoreSiege1CaptiveHolder(Piece holder, Color c, bool trace) const {
  int valueBonus = 0, positionBonus = 0, imminentBonus = 0, swordPenalty = 0;
  const bool held = holder != NO_PIECE;
  const bool ours = held && color_of(holder) == c;

  if (held) {
    const PieceType h = type_of(holder);
    const Square cs = siege1CaptiveSquare;
    Color winner;
    valueBonus = siege1PieceWeightOnCaptivePickup[h] + siege1CaptiveValue;
    positionBonus = 175 - 25 * SquareDistance[cs][siegeSettings.siege1WinSquare[color_of(holder)]];
    const bool imminent = isSiege1WinImminent(winner);
    imminentBonus = imminent ? 100 : 0;
    if (!imminent && (h == SWORD || h == VORN_SWORD) && !(swordSquaresOf(cs) & siege1_win_bb(c)))
      swordPenalty = do_siege1_exchanges ? 120 : 360;
  }

  const int towerBonus = SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS * (popcount(siege1TowerBB & siege1BoardHalf[~c]) -
                                                               popcount(siege1TowerBB & siege1BoardHalf[c]));
  const int sign = held && !ours ? -1 : 1;
  const int holderTerm = valueBonus + positionBonus + imminentBonus - swordPenalty;
  const int final = towerBonus + (ours ? holderTerm : -holderTerm);

  if (trace)
    sync_cout << "scoreSiege1:captivePositionBonus=" << sign * positionBonus
              << ", captiveValueBonus=" << sign * valueBonus
              << ", captiveImminentWinBonus=" << sign * imminentBonus
              << ", captiveAsSwordPenalty=" << sign * swordPenalty << ", towerBonus=" << towerBonus
              << ", final=" << final << sync_endl;
  return final;
}

// The same with the holder taken from the captive square.
int Position::scoreSiege1CaptiveHolder(Color c, bool trace) const {
  const Square cs = siege1CaptiveSquare;
  return scoreSiege1CaptiveHolder(cs == NO_SQUARE ? NO_PIECE : board[cs], c, trace);
}

// Mode 2 score of captive c's state, counted for perspective: carrying it
// home, the other captive's death, the magicians able to breach and a
// breached tower.
int Position::scoreSiege2CaptiveHolder(Piece holder, Color perspective, Color captiveColor, bool trace) const {
  const Color c = captiveColor, o = ~captiveColor;
  const Square cs = siege2CaptiveSquare[c];
  int valueBonus = 0, positionBonus = 0, dropoffBonus = 0, killedBonus = 0, swordPenalty = 0;
  int final = 0;

  const bool ownUntouched = siege2TowerUntouched(c), otherUntouched = siege2TowerUntouched(o);
  auto hasMagician = [this](Color side) {
    return pieceCount[side][MAGICIAN1] + pieceCount[side][MAGICIAN] + pieceCount[side][MAGICIAN2] > 0;
  };
  int magicianBonus = 0;
  if ((ownUntouched || otherUntouched) && !(otherUntouched && !hasMagician(o)))
    magicianBonus = pieceCount[c][MAGICIAN2]   ? 250
                    : pieceCount[c][MAGICIAN]  ? 125
                    : pieceCount[c][MAGICIAN1] ? 50
                                               : 0;
  if (ownUntouched && !hasMagician(c))
    magicianBonus -= 50;

  const int towerBonus = siege2CaptiveAlive[c] && !siege2CaptiveReleased[c] && siege2TowerPickupBB[c]
                             ? SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS
                             : 0;

  if (holder != NO_PIECE) {
    const PieceType h = type_of(holder);
    const Color hc = color_of(holder);
    valueBonus = siege1PieceWeightOnCaptivePickup[h] + siege1CaptiveValue;
    if (hc == c) {
      dropoffBonus = (siege1_win_bb(c) & cs) ? 100 : 0;
      positionBonus = 175 - 25 * SquareDistance[cs][siegeSettings.siege1WinSquare[c]];
      if ((h == SWORD || h == VORN_SWORD) && !(swordSquaresOf(cs) & siege1_win_bb(perspective)))
        swordPenalty = do_siege1_exchanges ? 120 : 360;
    }
    killedBonus = !siege2CaptiveAlive[o] && !siege2CaptiveReleased[o] ? 150 : 0;
    const int sum = positionBonus + valueBonus + dropoffBonus + killedBonus + towerBonus - swordPenalty;
    final = hc == perspective ? sum : -sum;
  } else
    final = c == WHITE ? towerBonus : -towerBonus;
  final += c == WHITE ? magicianBonus : -magicianBonus;

  if (trace)
    sync_cout << "scoreSiege2(" << white_or_black(c) << "):magicianBonus=" << magicianBonus
              << ", captivePositionBonus=" << positionBonus << ", captiveValueBonus=" << valueBonus
              << ", captiveImminentDropoffBonus=" << dropoffBonus << ", captiveEnemyKilledBonus=" << killedBonus
              << ", captiveAsSwordPenalty=" << swordPenalty << ", towerBonus=" << towerBonus << ", final=" << final
              << sync_endl;
  return final;
}

int Position::getSiege1CaptiveValue(Piece piece) {
  return siege1PieceWeightOnCaptivePickup[type_of(piece)] + siege1CaptiveValue;
}

// Mode 1: the siege kind of m fits the captive state of the position.
bool Position::verifySiege1Type(Move m) const {
  if (!do_siege1)
    return true;
  const Square from = from_square(m), to = to_square(m), cs = siege1CaptiveSquare;
  const bool captiveFree = cs == NO_SQUARE || board[cs] == NO_PIECE;
  switch (siege_type_of(m)) {
    case CAPTIVE_TRANSFER:
      if (from == cs && to != cs)
        return true;
      if (debugSiegeChecks)
        sync_cout << "VS1T: bad Captive_transfer setting\n" << sync_endl;
      return false;
    case CAPTIVE_PICKUP:
      if (to == cs || ((siege1TowerPickupBB & to) && captiveFree))
        return true;
      if (debugSiegeChecks) {
        sync_cout << "VS1T: bad Captive_pickup setting\n" << sync_endl;
        displayBB("TowerPickupBB=", siege1TowerPickupBB);
      }
      return false;
    default:
      if (type_of(m) == DEMOTION || type_of(m) == EXCHANGE || (from != cs && to != cs))
        return true;
      if (debugSiegeChecks)
        sync_cout << "VS1T: bad Siege_normal setting\n" << sync_endl;
      return false;
  }
}
