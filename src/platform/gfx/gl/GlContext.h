#pragma once
// The surface a device draws on: a GL context and where its frames go. Internal to the gfx layer.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace gk::gfx {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread (nothing to do when it already is).
  virtual bool MakeCurrent() = 0;
  virtual bool IsWindow() const = 0;
  // Shows the default framebuffer (windows only).
  virtual void SwapBuffers() = 0;
  // Size of the window's drawable; 0 x 0 for headless contexts.
  virtual void DrawableSize(uint32_t* width, uint32_t* height) const = 0;
  virtual void SetSwapInterval(uint32_t interval) = 0;

  // The context that the gfx layer made current last (or null).
  static GlContext* Current();

 protected:
  static void SetCurrent(GlContext* context);
};

std::unique_ptr<GlContext> CreateHeadlessContext(std::string* error);
// Lets go of the headless display when no headless context is alive; the next one makes it again.
void ReleaseIdleHeadlessDisplay();
// ownsWindow: the context destroys the window with itself.
std::unique_ptr<GlContext> CreateWindowContext(SDL_Window* window, bool ownsWindow, std::string* error);

// Makes a context current for a scope and puts back the one that was current before.
class ScopedContext {
 public:
  explicit ScopedContext(GlContext* context) : previous(GlContext::Current()) {
    if (context) context->MakeCurrent();
  }
  ~ScopedContext() {
    if (previous) previous->MakeCurrent();
  }
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

 private:
  GlContext* previous;
};

}  // namespace gk::gfx
