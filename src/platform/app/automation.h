#pragma once
// The automation channel (`--headless --automation`): one JSON command per
// line in, one JSON line out per command, so tests and outside checks drive
// the real main loop. The game only advances on commands that ask for frames
// (frames, click, key, background, foreground); the others answer at once.
//
//   {"cmd":"frames","n":N}                      -> {"ok":true,"frame":F}
//   {"cmd":"touch","phase":"down|move|up","x":X,"y":Y}   applied on the next frame
//   {"cmd":"click","name":"OBJ"}                -> press, frame, release, frame;
//   {"ok":true,"frame":F,"x":..,"y":..}
//   {"cmd":"key","key":K}                       -> a desktop key pressed and released:
//   escape, return, space, left, right, up, down, c, x, r, f11, or back (the
//   phone's back key); {"ok":true,"frame":F}
//   {"cmd":"background"}, {"cmd":"foreground"} -> the application leaves / comes back, next frame;
//   {"ok":true,"frame":F}
//   {"cmd":"text","text":"..."}, {"cmd":"text_end"}   typed text / end of editing, next frame
//   {"cmd":"get","name":"OBJ"}                  ->
//   {"ok":true,"active":B,"x":..,"y":..,"screen_x":..,"screen_y":..,"text":T|null}
//   {"cmd":"tree"}                              ->
//   {"ok":true,"tree":[{"name":..,"active":..,"children":[..]}]}
//   {"cmd":"log"}                               -> {"ok":true,"lines":[..]} since the last call
//   {"cmd":"screenshot","file":PATH}            -> {"ok":true}
//   {"cmd":"quit"}                              -> {"ok":true}, then the game ends
// Anything else: {"ok":false,"error":"..."} and the game goes on.

#include <cstdio>
#include <string>

namespace Automation {

// Runs one command line (advancing frames as it asks) and returns the answer
// (one line, no newline). Sets `quit` when the command ends the game.
std::string Handle(const std::string& line, bool& quit);

// Reads commands from `in` until quit, end of input or Application::Quit;
// each answer goes to `out` as one line, flushed at once. Blank lines are skipped.
void Run(std::FILE* in, std::FILE* out);

}  // namespace Automation
