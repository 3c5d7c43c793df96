// The message and choice windows and the message resources.
#pragma once

namespace narv {

class MessageText {};

class MessageWindow {
 public:
  void LoadImages();
  void Close();
  void Update();
  void Draw();
  MessageText texts[2];
};

class ChoiceWindow {
 public:
  void LoadImages();
  void Reset();
  void Update();
  void Draw();
  MessageText text;
};

// Picks the default font faces of the font slots and empties the font cache.
void SelectDefaultFonts();
// Loads the message icons (again after the images were dropped).
void LoadMessageIcons();

// The messages' one reset.
void ResetMessageGlobals();

}  // namespace narv
