// What the two test-play viewers put on screen, apart from their drawing
// and input loops: the texts of a picture's entry and the column layout of
// the variable listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace narv {

struct PictureRecord;

// The three text lines of one picture's entry in the picture viewer.
struct PictureEntryText {
  std::string line1, line2, line3;
};
PictureEntryText DescribePictureEntry(PictureRecord& record);

// Where an event command ran: " Map" id " Ev" (" MapEv" for the moving
// command) event, " Common" id, " / " line "line " — each part only when
// its number is set (not -1).
std::string PictureEventLocation(int32_t mapId, int32_t mapEventId, int32_t commonEventId, int32_t line, bool moved);

// A string picture's text as the viewer lists it: escapes in source form,
// cut to 150 bytes, line feeds written as "\n".
std::string PictureViewerText(const std::string& sourceText);

// One step of the variable listing: a heading or an entry drawn at (x, y)
// before the horizontal offset is taken off, or the end of a page.
struct VariableViewerItem {
  enum Kind { kHeading, kEntry, kPageEnd };
  Kind kind = kEntry;
  int x = 0, y = 0;
  int section = 0;  // 1 variables, 2 strings, 3 system values, 4 system strings
  std::string text;
  int entriesBefore = 0;  // a page end: the entries drawn before this page
  int entriesSoFar = 0;   // and those drawn up to its end
};
struct VariableViewerLayout {
  std::vector<VariableViewerItem> items;  // ends with a page end
  int total = 0;                          // the row count of every listed type
  int pageWidth = 0;
};
// Reads every listed value and name now, and lays them out in 320-pixel
// columns over pages as wide as the screen.
VariableViewerLayout LayOutVariableViewer();

}  // namespace narv
