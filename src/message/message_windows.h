// The message and choice windows and the message resources.
#pragma once

#include "message/message_resources.h"
#include "message/message_text.h"

namespace narv {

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


// The messages' one reset.
void ResetMessageGlobals();

}  // namespace narv
