// Game settings and game files: the settings a client or a file applies,
// the rules and settings listings, and the game file written by "save" and
// after every move (the backup) and read by "open".
#include "gamefile.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "message_level.h"
#include "misc.h"
#include "numbers.h"
#include "position.h"
#include "rules.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

// ---------------------------------------------------------------------------
// Game settings

namespace {

// A move time from a file replaces the current one only when the console
// would accept it (a finite number of seconds in minSeconds..180, 0
// excluded unless zeroAllowed).
void set_move_time(double& time, const std::string& word, bool zeroAllowed) {
  // A missing key reads as 0, so with zeroAllowed false the old time stays, while with zeroAllowed
  // true the time becomes 0.
  const double t = read_real(word);
  if (std::isfinite(t) && t <= MAX_MOVE_TIME && (t > 0 || (zeroAllowed && t == 0)))
    time = t;
}

const char* on_off(int v) { return v ? "ON" : "OFF"; }

}  // namespace

// Keeps the count of moves taken back but not their words: the entries of redoMoveList below that
// count must still be in place when restore runs.
GameSnapshot GameSnapshot::current() { return {RuleSet::current(), searchFen, rix, MVHint}; }

// The rules go back first, because the set-up replays the moves of the text under the rules then
// in force.
void GameSnapshot::restore() const {
  rules.restore(&loop_position());
  searchFen = gameText;
  setupBoardPosition(loop_position(), searchFen, false);
  rix = takenBack;
  MVHint = hint;
}

// Finds the first place where key occurs, even inside a longer word, and returns the next word
// after it: "blackDepth 8 computerOnComputer 1" with the key "blackDepth" gives "8". A key that is
// absent or ends the text gives "".
std::string getGameSetting(std::string text, const char* key) {
  const size_t at = text.find(key);
  if (at == std::string::npos)
    return "";
  std::istringstream is(text.substr(at + std::char_traits<char>::length(key)));
  std::string word;
  is >> word;
  return word;
}

// A client names only what it changes; a game file holds every setting, so
// a key missing from a file means 0.
void setGameSettings(std::string text, bool fromClient, std::ostream& out) {
  const std::string board = getGameSetting(text, "board");
  if (!board.empty() || !fromClient) {
    const StartBoard* b = find_start_board(board);
    // The game type is selected before the message is written, so that the message can show the
    // default now in use.
    select_game_type(b ? *b : startBoards[1]);
    if (!b)
      out << "? unknown gameType " << board << ", using default " << gameType << std::endl;
  }

  for (const RuleSwitch& s : RuleSwitches) {
    // A switch without a file key is not written by settings_block either, so it keeps its current
    // value here.
    if (!s.fileKey)
      continue;
    const std::string v = getGameSetting(text, s.fileKey);
    if (!v.empty() || !fromClient)
      set_rule_switch(s, read_int(v).value);
  }

  // The search settings and the message level come from files only; a client's text ends with the
  // board and the rules.
  if (fromClient)
    return;
  set_move_time(defaultMoveTime, getGameSetting(text, "defaultMoveTime"), false);
  set_move_time(blackMoveTime, getGameSetting(text, "blackMoveTime"), true);
  // A depth of 0 sets no limit: Console::think then searches to its default depth.
  skillLevel = read_int(getGameSetting(text, "defaultDepth")).value;
  skillLevelBlack = read_int(getGameSetting(text, "blackDepth")).value;
  computerOnComputer = read_int(getGameSetting(text, "computerOnComputer")).value;
  // Goes through the setter so that White's table is sized or given up along with the flag. Any
  // number but 0 switches the mode on and is stored as 1.
  setComputerOnComputer(_itoa(computerOnComputer), false);
  setMessageLevel(getGameSetting(text, "msgLevel"), false, out);
}

// Every word except "off" and "0" switches the mode on, the empty word of a bare "cc" included.
void setComputerOnComputer(std::string arg, bool verbose) {
  if (arg != "off" && arg != "0") {
    computerOnComputer = 1;
    if (verbose)
      std::cout << "ok, computer on computer mode turned on, mem size: " << int(Options["Hash"]) << "MB"
                << std::endl;
    // The flag keeps a repeated "on" from setting the size of White's table again.
    if (!hasSetWhiteTT) {
      TT_white.set_size(size_t(int(Options["Hash"])));
      hasSetWhiteTT = true;
    }
    return;
  }
  computerOnComputer = 0;
  if (verbose)
    std::cout << "ok, computer on computer mode turned off" << std::endl;
  if (hasSetWhiteTT) {
    TT_white.set_size(0);
    hasSetWhiteTT = false;
  }
  // Console::think may have left TT on White's table, which has no size any more, so searches go
  // back to the other one.
  TT = &TT_black;
}

void setMessageLevel(std::string arg, bool verbose, std::ostream& out) {
  const int n = read_int(arg).value;
  // The number indexes OutputLevelFlags below, so one out of range is refused before either
  // variable changes. msgLevel and MessageLevel must change together: the first is the number
  // shown and saved, the second the flags that output code tests.
  if (n < 0 || n > MESSAGE_LEVEL_MAX) {
    out << "Message level must be between [0-" << MESSAGE_LEVEL_MAX << "]" << std::endl;
    return;
  }
  msgLevel = n;
  if (verbose)
    out << "ok, Message level set to " << n << std::endl;
  MessageLevel = OutputLevelFlags[n];
}

void showRules() {
  std::cout << "\nCurrent game rules:"
            << "\n===================\n";
  for (const RuleSwitch& s : RuleSwitches) {
    if (!s.label)
      continue;
    std::cout << s.label;
    // A switch whose largest value is 1 is shown as ON or OFF, one with more values as its number.
    if (s.largestValue == 1)
      std::cout << on_off(*s.variable);
    else
      std::cout << *s.variable;
    std::cout << s.hint << "\n";
  }
  std::cout << std::flush;
}

void showGameOptions() {
  std::cout << "\nGame settings:"
            << "\n==============\n"
            << "\nGame is currently set to '" << startBoards[gameType].name << "'...\n"
            << "Computer on Computer is set to: " << on_off(computerOnComputer) << "\n";
  // Settings at 0 are left out: no depth limit, or for Black's move time the use of White's.
  if (skillLevel)
    std::cout << "Skill level (White): " << skillLevel << "\n";
  if (defaultMoveTime)
    std::cout << "Move time   (White): " << defaultMoveTime << "s\n";
  if (skillLevelBlack)
    std::cout << "Skill level (Black): " << skillLevelBlack << "\n";
  if (blackMoveTime)
    std::cout << "Move time   (Black): " << blackMoveTime << "s\n";
  showRules();
}

// ---------------------------------------------------------------------------
// Game files

namespace {

// The settings block of a game file, which stands in for the word
// "startpos" of the game text.
std::string settings_block() {
  // The keys must be spelled as setGameSettings looks them up. readGameFile cuts the block at its
  // first ']', so no name or value inside may hold one. The closing "startpos" stands after the
  // bracket and so stays in the game text, with the moves following it.
  std::ostringstream block;
  block << "\ngameoptions ["
        << "\n board " << startBoards[gameType].name << "\n rules:";
  for (const RuleSwitch& s : RuleSwitches)
    if (s.fileKey)
      block << "\n  " << s.fileKey << " " << *s.variable;
  block << "\n search:"
        << "\n  defaultMoveTime " << defaultMoveTime << "\n  blackMoveTime " << blackMoveTime
        << "\n  defaultDepth " << skillLevel << "\n  blackDepth " << skillLevelBlack << "\n  computerOnComputer "
        << computerOnComputer << "\n  msgLevel " << msgLevel << "\n ]\n startpos";
  return block.str();
}

}  // namespace

std::string gameFileText(const std::string& gameText) {
  // Drops the leading "fen ", which readGameFile puts back. The minimum keeps substr from throwing
  // on a text shorter than four characters.
  std::string text = stripExtraWhiteSpace(gameText.substr(std::min<size_t>(gameText.size(), 4)));
  const size_t ix = text.find("startpos");
  VORN_ASSERT(ix != std::string::npos);
  if (ix == std::string::npos)
    return text + settings_block();
  // 8 is the length of "startpos"; the block ends with the same word, so the moves still follow
  // it.
  return text.replace(ix, 8, settings_block());
}

bool saveGame(std::string fileName, std::string gameText, bool verbose) {
  if (fileName.empty()) {
    if (verbose)
      std::cout << "?No filename entered" << std::endl;
    return false;
  }
  const FileReplace written = replace_file_whole(fileName, gameFileText(gameText) + "\n");
  if (written != FileReplace::DONE) {
    // The reason may be empty, and the message then ends with the file name.
    const std::string refusal = file_replace_refusal(written);
    if (verbose)
      std::cout << "Can't create file " << fileName << (refusal.empty() ? "" : ": " + refusal) << std::endl;
    return false;
  }
  if (verbose)
    std::cout << "Saved game to " << fileName << std::endl;
  return true;
}

// Only fills game and leaves the current settings alone, so the caller can take a snapshot between
// reading and applying. When the file cannot be read, game stays untouched.
bool readGameFile(const std::string& fileName, GameFile& game, std::ostream& out) {
  std::string text;
  switch (read_whole_file(fileName, MAX_GAME_FILE_SIZE, text)) {
    case FileRead::READ:
      break;
    case FileRead::CANNOT_OPEN:
      out << "Unable to open file " << fileName << std::endl;
      return false;
    case FileRead::NOT_REGULAR:
      out << "Unable to open file " << fileName << ": not a regular file" << std::endl;
      return false;
    case FileRead::TOO_LARGE:
      out << "Unable to open file " << fileName << ": larger than " << MAX_GAME_FILE_SIZE
          << " bytes, too large for a game file" << std::endl;
      return false;
  }
  // Every line is followed by one blank, a last line without its line end
  // too. A file written on another system ends its lines with a carriage
  // return.
  if (!text.empty() && text.back() != '\n')
    text += '\n';
  for (char& c : text)
    if (c == '\n' || c == '\r')
      c = ' ';

  game.settings.clear();
  const size_t open = text.find("gameoptions");
  if (open != std::string::npos) {
    // The search starts at the block, so a bracket earlier in the text is not taken for its end.
    // Without a closing one the settings stay empty, the whole text counts as game text and the
    // read still succeeds.
    const size_t close = text.find(']', open);
    if (close == std::string::npos)
      out << "?game file has no matching end brace '"
          << "]"
          << "' for '"
          << "["
          << "'" << std::endl;
    else {
      // The block is copied out first, because erase changes text in place.
      game.settings = text.substr(open, close + 1 - open);
      text = stripExtraWhiteSpace(text.erase(open, close + 1 - open));
    }
  }
  game.gameText = fixupFenWithStartPosMoves("fen " + text);
  return true;
}

void applyGameFileSettings(const GameFile& game, std::ostream& out) {
  // A file without a block leaves all settings as they are; with one, false makes each missing
  // rule key count as 0.
  if (!game.settings.empty())
    setGameSettings(game.settings, false, out);
}
