R"glsl(
// The vertex stage of textured quads (the picture, targets laid over it, frames), joined to the fragment
// stage of the effects and backgrounds that draw them (either side of it: each stage is compiled on its
// own): positions placed by "WorldViewProj", the texture coordinate passed on as `uv`.
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
in vec2 inTexCoord0;
uniform mat4 WorldViewProj;
out vec2 uv;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * WorldViewProj;
  uv = inTexCoord0;
}
#endif
)glsl"
