#pragma once
// How a long-running process keeps its heap from holding memory it no longer uses.
namespace gk::memory {

// Large blocks (a document's bytes, bands of decoded pictures) go back to the system as soon as they are
// freed, instead of staying in the heap. Call once, early, before other threads start.
void KeepHeapSmall();

// Hands the heap's free pages back to the system, wherever they lie: a saver's start leaves many small
// blocks freed between live ones (the software renderer compiles its shaders on the first frames), and
// those pages would otherwise stay counted to the process for hours.
void ReturnFreeHeapPages();

}  // namespace gk::memory
