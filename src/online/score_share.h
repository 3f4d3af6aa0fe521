#pragma once
// What the game end dialog's share button shares on the desktop: a localised
// text with the score and today's rank on the clipboard, and a picture of the
// final pile (the screen without the dialog) in the pictures folder; a
// message tells the player where the picture went.

#include <cstdint>
#include <string>

class GameObject;

namespace ScoreShare {

// `rank` 0: no rank today. `hide` is taken off the screen for the picture.
// False when the picture or the text could not be shared; the player is told either way.
bool Share(uint32_t score, uint32_t rank, GameObject* hide);

// The desktop's share sheet, installed as ShareController's: the sheet is
// handed no text and no link, so it shares the result of the open game end
// dialog.
bool Sheet(const std::string& text, const std::string& link, std::string& error);

// The shared text in the selected language.
std::string Text(uint32_t score, uint32_t rank);

}  // namespace ScoreShare
