R"glsl(
// The vertex stage of sprites, joined to the fragment stage of every sprite effect (either side of it:
// each stage is compiled on its own): positions placed by "WorldViewProj", the vertex colour passed on as
// `colour` and the texture coordinate as `uv`.
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
in vec4 inColor;
in vec2 inTexCoord0;
uniform mat4 WorldViewProj;
out vec4 colour;
out vec2 uv;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * WorldViewProj;
  colour = inColor;
  uv = inTexCoord0;
}
#endif
)glsl"
