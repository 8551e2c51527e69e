R"glsl(
// The current frame of an animation ("Texture") on its quad, tinted and faded by "Color".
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
uniform sampler2D Texture;
uniform vec4 Color;
out vec4 fragColor;
void main() { fragColor = texture(Texture, uv) * Color; }
#endif
)glsl"
