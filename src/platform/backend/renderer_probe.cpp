#include "platform/backend/renderer_probe.h"

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace narv::platform {
namespace {

// Set in the environment of the copy that answers the question; the copy
// answers with its exit code before anything else of the program runs.
constexpr char kAskVariable[] = "NARV_GL_PROBE";
constexpr int kOnTheCard = 70, kOnTheProcessor = 71, kNoOpenGl = 72;
// A driver that hangs is given up on.
constexpr int kAnswerBoundMs = 20000;

// The name OpenGL gives its renderer, for the context current now.
std::string GlRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// In the copy: the accelerated renderer SDL would make for a window here.
int Answer() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return kNoOpenGl;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) return kNoOpenGl;
  return RasterisesOnTheProcessor(renderer) ? kOnTheProcessor : kOnTheCard;
}

// Runs before main and before the program's own static objects are made,
// so the copy starts nothing of the program; what it opened goes with it.
__attribute__((constructor(101))) void AnswerInPlaceOfTheProgram() {
  const char* asked = std::getenv(kAskVariable);
  if (asked && std::strcmp(asked, "1") == 0) _exit(Answer());
}

}  // namespace

bool RasterisesOnTheProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  const std::string name = GlRendererName();
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"}) {
    if (name.find(soft) != std::string::npos) return true;
  }
  return false;
}

GlAnswer AskOpenGlApart() {
  const std::string asking = std::string(kAskVariable) + "=1";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, kAskVariable, sizeof kAskVariable - 1) != 0 || (*e)[sizeof kAskVariable - 1] != '=') {
      env.push_back(*e);
    }
  }
  env.push_back(const_cast<char*>(asking.c_str()));
  env.push_back(nullptr);
  // The driver's own complaints belong to the copy; the program says what
  // matters when it presents.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  char name[] = "narv-gl-probe";
  char* argv[] = {name, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return GlAnswer::kNoAnswer;

  int status = 0;
  constexpr int kStepMs = 5;
  for (int waited = 0;; waited += kStepMs) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return GlAnswer::kNoAnswer;
    if (waited >= kAnswerBoundMs) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return GlAnswer::kPresentInSoftware;
    }
    const timespec step{0, kStepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
  // An OpenGL that crashes the copy would crash the game.
  if (WIFSIGNALED(status)) return GlAnswer::kPresentInSoftware;
  if (!WIFEXITED(status)) return GlAnswer::kNoAnswer;
  switch (WEXITSTATUS(status)) {
    case kOnTheCard: return GlAnswer::kUseOpenGl;
    case kOnTheProcessor:
    case kNoOpenGl: return GlAnswer::kPresentInSoftware;
    default: return GlAnswer::kNoAnswer;
  }
}

}  // namespace narv::platform
