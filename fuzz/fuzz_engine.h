// What the fuzz targets share: the engine's start-up, a fresh engine state
// for every input, and a scratch folder that every file the engine writes
// goes into.
#ifndef VORN_FUZZ_ENGINE_H
#define VORN_FUZZ_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzEngine {

// Starts the engine as main does, with one search thread and a small hash
// table, moves into an empty scratch folder and sends the engine's output
// nowhere (set VORN_FUZZ_VERBOSE to see it). The fuzzer's start-up hook
// LLVMFuzzerInitialize, defined with it, calls it once.
void start();

// Puts back what an input may have changed: the game type, the rules, the
// siege settings, the options, the console settings, the tables and the
// random numbers of the openings; the scratch folder is emptied.
void reset();

// The input as text, cut at its first NUL.
std::string text(const uint8_t* data, size_t size);

// The game type and the rules an input chooses: the first byte picks the
// game type, the bits of the second the seven switches of the rules
// command, the third the two reaches of the magicians (0..2 each).
void choose_rules(uint8_t gameByte, uint8_t switchByte, uint8_t reachByte);

}  // namespace FuzzEngine

#endif  // VORN_FUZZ_ENGINE_H
