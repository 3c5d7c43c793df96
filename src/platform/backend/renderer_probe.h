// Whether the default mode presents through OpenGL: only where OpenGL runs
// on a graphics card. A rasteriser on the processor costs more than SDL's
// software renderer and gains nothing.
#pragma once

struct SDL_Renderer;

namespace narv::platform {

enum class GlAnswer {
  kUseOpenGl,          // OpenGL runs on a graphics card
  kPresentInSoftware,  // a rasteriser on the processor, or no OpenGL that works
  kNoAnswer,           // the question could not be asked apart
};

// Asked in a short-lived copy of this program, since what an OpenGL
// renderer loads stays in the process for as long as its display
// connection lives: a software rasteriser's library, memory and threads,
// whatever the renderer is dropped for.
GlAnswer AskOpenGlApart();

// Whether this OpenGL renderer is one of Mesa's rasterisers on the
// processor; false for any other renderer.
bool RasterisesOnTheProcessor(SDL_Renderer* renderer);

}  // namespace narv::platform
