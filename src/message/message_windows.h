// The message and choice windows: they pick up what the message and choice
// commands left in the game state block, show it over the scene, wait for
// the player and release the waiting event.
#pragma once

#include <cstdint>
#include <vector>

#include "message/message_resources.h"
#include "message/message_text.h"

namespace narv {

class MessageWindow {
 public:
  MessageWindow() = default;
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // (Re)loads the next-page cursor and drops what is on screen; a message
  // still pending is picked up again at the next update.
  void LoadImages();
  // Ends the message and releases the interpreter waiting for it.
  void Close();
  void Update();
  void Draw();

  MessageText& Text() { return texts[0]; }

  MessageText texts[2];  // the first is the one shown
  uint8_t Showing = 0;
  uint8_t WaitingKey = 0;  // typed out or paused: the next-page cursor shows
  int CursorImage = -1;
  int Placed = 0;
  int WindowY = 0;  // drawn pixels
  int OpenDelay = 0;
  int CursorAnim = 0;
  int CursorFrames = 1;  // cells of the cursor sheet, stacked vertically
  int CursorWidth = 0, CursorHeight = 0;
  uint8_t HasCursor = 0;

 private:
  void Place();
  bool ClosingInput() const;
};

class ChoiceWindow {
 public:
  ChoiceWindow();
  ~ChoiceWindow();
  ChoiceWindow(const ChoiceWindow&) = delete;
  ChoiceWindow& operator=(const ChoiceWindow&) = delete;

  void LoadImages();
  void FreeImages();
  // Lays the rows out and fits the window to them.
  void Open();
  // Ends the choice and hands the result to the waiting interpreter.
  void Reset();
  void Update();
  void Draw();

  // The box a row's cursor is drawn over and the mouse picks it in, in game
  // pixels.
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Box WindowBox() const;
  Box RowBox(int row) const;

  MessageText text;
  int FadeIn = 1;
  uint8_t Showing = 0;
  std::vector<int> WindowCells;  // the whole skin, then its 3 x 3 cells
  std::vector<int> CursorCells;  // the whole skin, then nine cells per frame
  int WindowCellWidth = 0, WindowCellHeight = 0;
  int CursorCellWidth = 0, CursorCellHeight = 0;
  int CursorFrames = 1;
  int CursorAnim = 0;
  int CursorImage = -1;
  int Alpha = 0;
  int BlinkPhase = 0;
  int CursorAlpha = 255;
  int Result = 0;
  int Opened = 0;
  int WindowX = 0, WindowY = 0;
  int ContentWidth = 0, ContentHeight = 0;
  int OpenDelay = 0;
  uint8_t HasWindow = 0, HasCursor = 0;

 private:
  // Ends the choice with `result`, playing `se` (a system sound-effect row).
  void Finish(int result, int se);
  void StepCursor(int direction);
  int RowCount() const;
};

// The messages' one reset.
void ResetMessageGlobals();

}  // namespace narv
