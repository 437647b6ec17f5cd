// What the evaluation reads of the search root, set when a search starts
// (and by the front end where it evaluates a position as a root): the side
// to move, each side's material without swords, and the sword material
// difference (White minus Black) in sword values.
#ifndef VORN_SEARCH_ROOT_H
#define VORN_SEARCH_ROOT_H

#include "types.h"

class Position;

namespace Search {

extern Color RootColor;
extern Value NPM[2];
extern Value PMDiff;

void set_root_globals(const Position& root);

}  // namespace Search

#endif  // VORN_SEARCH_ROOT_H
