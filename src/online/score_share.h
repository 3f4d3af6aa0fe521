#pragma once
// What the game end dialog's share button shares on the desktop: a localised
// text with the score and the round's rank today on the clipboard, and a
// picture of the final pile with the result (no ad) in the pictures folder; a
// message tells the player the picture's name and folder.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GameObject;
class Graphic;

namespace ScoreShare {

// `rank` 0: no rank today. `hide` is taken off the screen and `clear` left
// undrawn for the picture. False when the picture or the text could not be
// shared; the player is told either way.
bool Share(uint32_t score, uint32_t rank, const std::vector<GameObject*>& hide,
           const std::vector<Graphic*>& clear = {});

// The desktop's share sheet, installed as ShareController's: the sheet is
// handed no text and no link, so it shares the result of the open game end
// dialog.
bool Sheet(const std::string& text, const std::string& link, std::string& error);

// Writes the picture (App::Screenshot); tests look at the screen it saves.
extern std::function<bool(const std::string& path)> takePicture;

// The shared text in the selected language.
std::string Text(uint32_t score, uint32_t rank);

}  // namespace ScoreShare
