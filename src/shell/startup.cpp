/*
 * Brings the program up from its command line and hands it to the game loop. StartUp resets the
 * subsystems and connects them to each other, then settles the folders and archives, reads the
 * basic data and Game.ini and prepares the display, all before DxInit starts the platform. Fonts,
 * archives, the window hook, the MIDI player and the databases follow. Later stages build on paths
 * and settings left in g_Shell and g_RunSettings by earlier ones, so the order matters. A failed
 * archive search, platform start or database load returns -1.
 */
#include "shell/startup.h"

#include <algorithm>
#include <memory>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/file_layer.h"
#include "data/game_database.h"
#include "data/path_helpers.h"
#include "commands/event_commands.h"
#include "message/control_expansion.h"
#include "pictures/picture_images.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_files.h"
#include "shell/archive_discovery.h"
#include "shell/command_line.h"
#include "shell/display_setup.h"
#include "shell/error_reporter.h"
#include "shell/game_ini.h"
#include "shell/game_scene.h"
#include "shell/midi_player_loader.h"
#include "shell/private_fonts.h"
#include "save/save_manager.h"
#include "shell/reload.h"
#include "shell/save_connection.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"
#include "shell/window_hook.h"
#include "shell/system_box.h"
#include "shell/variable_services.h"
#include "state/run_settings.h"

namespace narv {
namespace {
void LogInTestPlay(const char* key) {
  if (g_RunSettings.testPlay) DxLogWrite(LocalizeMessage(key));
}

// The parts are joined as they stand, so both folders must already be set and end in a slash.
std::string BasicDataPath() { return g_Shell.exeFolder + g_RunSettings.dataFolder + "BasicData/Game.dat"; }

// "\pic[n]" inserts the text or name of picture n.
class PictureTexts : public ControlCodeHost {
 public:
  std::string PictureText(int number) override { return GetPictureText(number); }
};
// Never destroyed: texts expanded while the program ends still find it.
PictureTexts& g_PictureTexts = *new PictureTexts;
}  // namespace

int StartUp(const std::string& commandLine) {
  // Has to come first: it assigns g_RunSettings and g_Shell afresh, so anything set before it
  // would be lost.
  ResetAllSubsystems();
  InstallErrorReporter();
  InstallVariableServices();
  InstallEventCommands();
  ConnectShellToInterpreter();
  ConnectShellGraphics();
  ConnectSaves();
  SetControlCodeHost(&g_PictureTexts);
  g_RunSettings.testPlay = 0;

  // First scan of the command line: test play and the data folder.
  const std::vector<std::string> tokens = ExaminedTokens(TokenizeCommandLine(commandLine));
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "Test_Of_Main") {
      g_RunSettings.testPlay = 1;
    } else if (tokens[i] == "-f") {
      // "-f Data" gives "Data/", and the extra step of i keeps the folder name from being read as
      // an option itself.
      g_RunSettings.dataFolder = i + 1 < tokens.size() ? tokens[i + 1] + "/" : "/";
      ++i;
    }
  }

  DxSetLogEnabled(g_RunSettings.testPlay);
  DxSetCharCodeFormat(65001);

  g_MessageLanguage = SvcSystemLanguageName() == "Japanese" ? 0 : 1;
  g_Shell.desktopColorDepth = SvcDesktopColorDepth();
  LogInTestPlay("Main 初期化開始\n");

  DxSetUseDirectInput(1);
  DxSetWindowIcon(100);
  DxSetUseHardwareRendering(1);

  g_Shell.exeFolder = GetExeFolder();
  // Done before any path is built from the folder, so the joined paths use one kind of slash.
  for (char& c : g_Shell.exeFolder) {
    if (c == '\\') c = '/';
  }
  g_RunSettings.dataFolderPath = g_Shell.exeFolder + g_RunSettings.dataFolder;
  g_DatabaseFolder = g_RunSettings.dataFolderPath;

  if (g_RunSettings.testPlay && SvcPathExists((g_Shell.exeFolder + "Game_PosErrorStop.txt").c_str())) g_Shell.posErrorStop |= 1;

  FileLayer::SetUseArchives(1);
  MergeNetDownloadFolder(g_RunSettings.dataFolderPath);

  if (!DiscoverArchives()) return -1;

  g_BasicData.Load(BasicDataPath(), true);
  DxSetVolumeCurve(g_BasicData.DataVersion() <= 210 ? 1 : 0);
  DxSetAlwaysRun(1);
  g_RunSettings.midiAvailable = 1;
  // Values 0 to 3 become 4 and larger ones stay; an index beyond a shorter list is passed over.
  for (size_t i : {kOptionRaisedA, kOptionRaisedB}) {
    if (g_BasicData.optionBytes.size() > i && g_BasicData.optionBytes[i] < 4) g_BasicData.optionBytes[i] = 4;
  }
  LogInTestPlay("ゲーム基本情報ファイル読み込み完了\n");

  SetUpDisplayFirstHalf();
  // Whole-number division: from data version 230 on, a scale of 2 gives 7 and a scale of 4 gives
  // 3. The lower limit of 1 prevents a division by zero.
  g_RunSettings.choicePadding = g_BasicData.DataVersion() < 230 ? -999 : 14 / std::max(1, g_RunSettings.screenScale);
  g_SystemState.ResetDefaults();
  // The marker must be read before the write below sets it to 1 for this start.
  const int startMarker = ReadGameIni();
  SetUpDisplaySecondHalf();

  // A marker left at 1 means the last start died while the platform started.
  if (startMarker == 1) {
    g_RunSettings.windowMode = 1;
    ChangeWindowMode(1);
    ShowSystemBox(
        "前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試し"
        "ください。\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- "
        "または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。",
        "起動中です、初期化処理を行っています");
  }

  if (g_RunSettings.softMode == 1) {
    DxSetUseHardwareRendering(0);
  } else {
    // The marker stays at 1 until the platform is up or its failure has been shown; a process that
    // dies in between leaves it for the next start to find. Software mode sets no marker.
    WriteGameIni(1, 0);
  }

  DxSetWindowStyle(7);
  SetWindowTitleText(-1);
  DxSetWindowScale(1.0, -1.0);

  if (DxInit() == -1) {
    ShowSystemBox(
        "起動に失敗しました。\r\nすでにEngine.exeが実行されている可能性があります。\r\n\r\n※タスクバー上にもEngineを"
        "確認できない場合は、\r\n　Ctrl+Alt+Delの「タスクマネージャ」からEngineプロセスを切ってください。",
        "エラー");
    // This failure was already shown, so the marker is cleared and the next start does not warn
    // about it again.
    WriteGameIni(0, 0);
    return -1;
  }

  SetWindowTitleText(0);
  for (int i = 0; i < 11; ++i) DxWait(16);

  RegisterPrivateFonts();

  // The relative file names used from here on, such as the error log's, depend on this folder.
  SvcSetCurrentDirectory(g_Shell.exeFolder.c_str());
  RemoveStaleSaveTemporaries();
  PreloadArchives();

  g_Shell.mainWindow = DxGetMainWindowHandle();
  DxSetMessageHook(&OnWindowSysCommand);
  SvcDeleteFile("Game_ErrorLog.txt");
  DxSetHookMessageHandled(0);
  SetWindowTitleText(1);

  // Second scan: the debug window opens whenever the game is not in full
  // screen.
  for (const std::string& t : tokens) {
    // This waits for a second scan because windowMode is settled only after Game.ini has been read
    // and a failed last start has been handled.
    if (t == "Use_Debug_Window" && g_RunSettings.windowMode != 0) DebugWindow::Open();
  }

  LoadMidiPlayer();
  WriteGameIni(0, 0);

  // A damaged database has shown its box; the game cannot run on it.
  if (!LoadDatabases(0)) return -1;
  BuildDatabaseNameIndex();

  auto scene = std::make_unique<GameScene>();
  DxSetGraphicsRestoreCallback(&RestoreGraphicsCallback);
  LogInTestPlay("タイトル処理開始\n");

  // Ownership of the scene passes to RunGame, whose result becomes the result of StartUp.
  return RunGame(std::move(scene), /*databasesJustLoaded=*/true);
}

}  // namespace narv
