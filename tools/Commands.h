#pragma once
// The commands of glimmerkit-tool. Each takes the arguments after its name and returns the exit code:
// 0 success, 1 failure (a one-line reason on standard error), 2 a usage error.
namespace gk::tool {

int Info(int argc, char** argv);     // info FILE
int Render(int argc, char** argv);   // render FILE|--demo [--size WxH] [--fps F] ... --out PATH
int Play(int argc, char** argv);     // play FILE|--demo [--fullscreen]
int Compile(int argc, char** argv);  // compile SCENE.json -o SHOW
int Dump(int argc, char** argv);     // dump SHOW [-o SCENE.json]
int Pack(int argc, char** argv);     // pack SHOW -o NAME
int Extract(int argc, char** argv);  // extract FILE.scr -o SHOW
int Effect(int argc, char** argv);   // effect info|constants|render|compile FILE ...

}  // namespace gk::tool
