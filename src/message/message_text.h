// One rich text with everything needed to lay it out, type it out and draw
// it: the message and choice windows own one each, every string picture
// owns one. The owner writes the prepared text (UTF-8 with control escapes)
// into SourceText; the next render notices the change and starts it anew.
#pragma once

#include <string>
#include <vector>

namespace narv {

class MessageText {
 public:
  MessageText();

  // Starts the text in SourceText anew.
  void BeginMessage();
  // Walks the text from its first byte up to where the typewriter, a wait
  // or a pause stops it. draw 0 lays out (recording the per-line metrics),
  // 1 also draws. angle in radians; the scales multiply every drawn position
  // and glyph size.
  void Render(int draw, double angle, double xScale, double yScale);
  // Lays the text out and gives its size in logical pixels.
  void Measure(int* width, int* height);
  // The colour of a colour-table row; black outside the table.
  int ColorAt(int row) const;
  // Stores the metrics of the current line.
  void RecordLineMetrics(int size);

  std::string WorkText;
  std::string SourceText;
  std::string BegunText;
  float OriginX = 0, OriginY = 0;
  int PenX = 0;
  int PenY = 0;
  int LineIndex = 0;
  int ReadPos = 0;
  int ColorIndex = 0;
  int FontSize = 24;
  int EdgeWidth = 0;
  double TypingSpeed = 240.0;
  double TypePos = 0.0;
  double PrevTypePos = 0.0;
  unsigned char Instant = 0;
  std::vector<int> LineWidths;
  std::vector<int> LineTops;
  std::vector<int> LineSizes;
  std::vector<int> LineRawWidths;
  int FontSlot = 0;
  unsigned char ChoiceMode = 0;
  unsigned char Paused = 0;
  unsigned char AutoClose = 0;
  int WaitPos = 0;
  int WaitFrames = 0;
  int PausePos = 0;
  int MaxLineWidth = 0;
  int MaxLineRawWidth = 0;
  int UntypedBytes = 0;
  int ScaleDiv = 1;
  unsigned char ColorTableDirty = 1;
  int EdgeColor = -1;
  int ShadowColor = -1;
  std::vector<int> ColorTable;
  int NearestSampling = 0;
};

// The owners never let the typewriter run past this.
inline constexpr double kMaxTypePos = 50'000'000.0;

// The font size actually used for a requested size.
int ClampFontSize(int size);
// The thickness every font handle of the renderer is made with.
int GetFontThickness();
// Forgets which failed glyphs and images were already reported.
void ResetMessageReports();

}  // namespace narv
