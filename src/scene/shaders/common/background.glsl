R"glsl(
// Shared by the background scenes: the vertex stage places the picture's quad (picture pixels) with
// "WorldViewProj" and passes the picture coordinate (0..1, y down); the fragment stage gets the picture,
// its size in pixels and the scene's clock, and writes fragColor.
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
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Picture;
uniform vec2 PictureSize;
uniform float Time;
out vec4 fragColor;
const float kPi = 3.14159265;
vec3 PictureAt(vec2 at) { return texture(Picture, at).rgb; }
#endif
)glsl"
