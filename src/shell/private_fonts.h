#pragma once

namespace narv {

// Registers every "*.ttf" and then every "*.ttc" file of the game folder and
// of the data folder for this process, entering each in g_Shell.fontFiles relative
// to the game folder: the files on disk, then those an archive standing for
// the folder holds besides.
void RegisterPrivateFonts();
// Unregisters every entry of g_Shell.fontFiles, in order.
void UnregisterPrivateFonts();

}  // namespace narv
