#pragma once
// Sharing on the desktop: the text goes on the system clipboard and the
// picture into the user's pictures folder, where any other program picks it up.

#include <string>

namespace Share {

// False, with a log line, when the clipboard would not take it.
bool SetClipboardText(const std::string& utf8);
std::string GetClipboardText();

// $XDG_PICTURES_DIR, else the entry of ~/.config/user-dirs.dirs, else ~/Pictures.
std::string PicturesDir();
// A new file name in PicturesDir() for `stem` ("orchard-20240501-100000.png",
// then "-2", "-3" ... when taken), the folder created when missing; empty
// with a log line when it cannot be made.
std::string NewPicturePath(const std::string& stem);

}  // namespace Share
