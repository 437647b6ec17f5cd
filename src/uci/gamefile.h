// Game files and game settings: the backup and the files of "save" and
// "open" with their settings block, the settings texts of a client and of
// a file, the listings of the rules and settings, and a snapshot of the
// settings and the game that can be put back.
#ifndef VORN_GAMEFILE_H
#define VORN_GAMEFILE_H

#include <ostream>
#include <string>

#include "rules.h"
#include "types.h"

// The backup of the console game, rewritten after every move.
inline constexpr const char* GAME_BACKUP_FILE = "backup.txt";
// The text of a game file: the game text without "fen ", its white space
// collapsed, with the settings block in place of "startpos".
std::string gameFileText(const std::string& gameText);
// Writes a game file, replaced whole or not at all (replace_file_whole): a
// failed write leaves the old file as it was, and a name that is no regular
// file or may not be written is refused. With verbose the outcome is
// printed.
bool saveGame(std::string fileName, std::string gameText, bool verbose);
// A game file as read: its game text ("fen " ... " startpos moves ...")
// and its settings block ("gameoptions [ ... ]", empty when it has none).
struct GameFile {
  std::string gameText;
  std::string settings;
};
// Reads a game file without touching any engine state; messages (a file
// that cannot be read, is no regular file or is larger than
// MAX_GAME_FILE_SIZE, a settings block without its end) go to out. False
// when the file cannot be read.
bool readGameFile(const std::string& fileName, GameFile& game, std::ostream& out);
// Applies the settings of a game file read with readGameFile (nothing for
// a file without settings); what it has to say about them goes to out.
void applyGameFileSettings(const GameFile& game, std::ostream& out);

// ---------------------------------------------------------------------------
// Game settings

// The rules with the game type, and the game (its text, the moves taken
// back, the hint). Not every game type sets up under every rule (the
// rescuevorn board has only bondsmen to lead White), so a change of
// settings under which not even the start board sets up is taken back.
struct GameSnapshot {
  RuleSet rules;
  std::string gameText;
  int takenBack;
  Move hint;
  static GameSnapshot current();
  // Puts it all back, the rules applied following the loop's position, and
  // sets the game up again on that position.
  void restore() const;
};
// The first word after the first occurrence of key in text (a plain,
// case-sensitive substring search); "" when the key is absent or nothing
// follows it.
std::string getGameSetting(std::string text, const char* key);
// The longest console move time in seconds, of a settings text and of
// "mt", "mtb" and "g".
constexpr int MAX_MOVE_TIME = 180;
// Applies a settings text: the game type ("board"), the rule switches and,
// from a game file only, the console settings. A text from a client changes
// only what it names; a file sets every key, a missing one to 0. An
// unknown game type and a message level out of range are reported on out.
void setGameSettings(std::string text, bool fromClient, std::ostream& out);
// Any argument but "off" and "0" switches computer-against-computer play
// on, giving White its own table; "off" and "0" switch it off again.
void setComputerOnComputer(std::string arg, bool verbose);
// Sets the message level 0..2 and its output switches; the refusal of
// another level, and with verbose the new level, go to out.
void setMessageLevel(std::string arg, bool verbose, std::ostream& out);
void showRules();
void showGameOptions();

#endif  // VORN_GAMEFILE_H
