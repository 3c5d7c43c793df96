// The message and choice windows and the message resources.
#pragma once

namespace narv {

class MessageText {};

class MessageWindow {
 public:
  void LoadImages() { ++loads; }
  void Close();
  void Update();
  void Draw();
  MessageText texts[2];
  int loads = 0;
};

class ChoiceWindow {
 public:
  void LoadImages() { ++loads; }
  void Reset();
  void Update();
  void Draw();
  MessageText text;
  int loads = 0;
};

// Picks the default font faces of the font slots and empties the font cache.
void SelectDefaultFonts();
// Loads the message icons (again after the images were dropped).
void LoadMessageIcons();

}  // namespace narv
