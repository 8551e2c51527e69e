// The scene tests' helpers (pictures, shows, headless devices) serve the player tests as well.
#include "scene/SceneTestSupport.cpp"
