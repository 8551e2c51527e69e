/*
 * Creates and tracks GL contexts of two kinds: headless ones on a process-wide EGL surfaceless
 * display, and ones bound to an SDL window. Each MakeCurrent records its context in a file-wide
 * pointer that Current returns, so a context already current is not bound again. Destructors clear
 * that pointer when they release the recorded context. The surfaceless display is set up on first
 * use, and live headless contexts are counted. ReleaseIdleHeadlessDisplay terminates the display
 * only when that count is zero, and the next CreateHeadlessContext sets it up again.
 */
#include "platform/gfx/gl/GlContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace gk::gfx {
namespace {

// Tracks only what this file makes current.
GlContext* currentContext = nullptr;

// One EGL display for the process; each headless device has its own context on it. The display holds
// the driver's screen (a software renderer's threads, caches and compiled code) until it is let go.
EGLDisplay surfacelessDisplay = EGL_NO_DISPLAY;
// Set after the first attempt; a failed setup is not tried again, while a working display can be
// reset by ReleaseIdleHeadlessDisplay.
bool surfacelessTried = false;
// Live EglHeadlessContext objects; the display is terminated only when this is zero.
int headlessContexts = 0;

EGLDisplay SurfacelessDisplay(std::string* error) {
  EGLDisplay& display = surfacelessDisplay;
  bool& tried = surfacelessTried;
  // Later calls return the cached result and repeat the error text when the first attempt failed.
  if (tried) {
    if (display == EGL_NO_DISPLAY && error) *error = "no EGL surfaceless display";
    return display;
  }
  tried = true;
  // Querying with EGL_NO_DISPLAY reads the client extensions, where platform extensions are
  // listed.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    if (error) *error = "EGL_MESA_platform_surfaceless is not available";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay candidate =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
    if (error) *error = "eglInitialize failed on the surfaceless platform";
    return EGL_NO_DISPLAY;
  }
  display = candidate;
  return display;
}

class EglHeadlessContext final : public GlContext {
 public:
  EglHeadlessContext(EGLDisplay display, EGLContext context) : display(display), context(context) {
    ++headlessContexts;
  }
  ~EglHeadlessContext() override {
    // Unbinds before destroying so this thread keeps no current context, and clears the record to
    // match.
    if (Current() == this) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      SetCurrent(nullptr);
    }
    eglDestroyContext(display, context);
    --headlessContexts;
  }
  bool MakeCurrent() override {
    if (Current() == this) return true;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
    SetCurrent(this);
    return true;
  }
  bool IsWindow() const override { return false; }
  void SwapBuffers() override {}
  // Headless contexts have no drawable and report 0 x 0.
  void DrawableSize(uint32_t* width, uint32_t* height) const override { *width = *height = 0; }
  void SetSwapInterval(uint32_t) override {}

 private:
  EGLDisplay display;
  EGLContext context;
};

class SdlWindowContext final : public GlContext {
 public:
  SdlWindowContext(SDL_Window* window, SDL_GLContext context, bool ownsWindow)
      : window(window), context(context), ownsWindow(ownsWindow) {}
  ~SdlWindowContext() override {
    if (Current() == this) SetCurrent(nullptr);
    SDL_GL_DeleteContext(context);
    if (ownsWindow) SDL_DestroyWindow(window);
  }
  bool MakeCurrent() override {
    if (Current() == this) return true;
    if (SDL_GL_MakeCurrent(window, context) != 0) return false;
    SetCurrent(this);
    return true;
  }
  bool IsWindow() const override { return true; }
  void SwapBuffers() override { SDL_GL_SwapWindow(window); }
  void DrawableSize(uint32_t* width, uint32_t* height) const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
  }
  // SDL sets the interval on the current context, so this one is made current first; any non-zero
  // interval becomes 1.
  void SetSwapInterval(uint32_t interval) override {
    MakeCurrent();
    SDL_GL_SetSwapInterval(interval ? 1 : 0);
  }

 private:
  SDL_Window* window;
  SDL_GLContext context;
  bool ownsWindow;
};

}  // namespace

GlContext* GlContext::Current() {
  return currentContext;
}
void GlContext::SetCurrent(GlContext* context) {
  currentContext = context;
}

// Checks in turn the display, the no-config and surfaceless context extensions and the OpenGL API
// binding, returning null with the first failure's message.
std::unique_ptr<GlContext> CreateHeadlessContext(std::string* error) {
  EGLDisplay display = SurfacelessDisplay(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") ||
      !epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) {
    if (error) *error = "EGL lacks EGL_KHR_no_config_context or EGL_KHR_surfaceless_context";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    if (error) *error = "EGL cannot bind the OpenGL API";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    if (error) *error = "eglCreateContext failed for OpenGL 3.3 core";
    return nullptr;
  }
  // Wrapped before MakeCurrent so that on failure the destructor destroys the context and lowers
  // the count.
  auto result = std::make_unique<EglHeadlessContext>(display, context);
  if (!result->MakeCurrent()) {
    if (error) *error = "eglMakeCurrent failed";
    return nullptr;
  }
  return result;
}

void ReleaseIdleHeadlessDisplay() {
  // Does nothing while a headless context is alive or when no display was set up.
  if (headlessContexts > 0 || surfacelessDisplay == EGL_NO_DISPLAY) return;
  // No headless context is left to be current anywhere; a window's context is not the display's.
  eglTerminate(surfacelessDisplay);
  surfacelessDisplay = EGL_NO_DISPLAY;
  // Clearing the flag lets the next SurfacelessDisplay call initialise the display afresh.
  surfacelessTried = false;
}

std::unique_ptr<GlContext> CreateWindowContext(SDL_Window* window, bool ownsWindow, std::string* error) {
  if (!window) {
    if (error) *error = "no window";
    return nullptr;
  }
  // These apply to the next SDL_GL_CreateContext: 3.3 core, double-buffered, with no depth or
  // stencil in the default framebuffer.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    if (error) *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    // With ownsWindow the window is destroyed on failure as well, so the caller is never left
    // holding it.
    if (ownsWindow) SDL_DestroyWindow(window);
    return nullptr;
  }
  // SDL makes the new context current; record that.
  auto result = std::make_unique<SdlWindowContext>(window, context, ownsWindow);
  // Whatever was recorded is no longer current after SDL_GL_CreateContext, so the record is
  // cleared and MakeCurrent then records this context.
  currentContext = nullptr;
  result->MakeCurrent();
  return result;
}

}  // namespace gk::gfx
