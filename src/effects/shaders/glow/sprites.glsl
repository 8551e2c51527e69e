R"glsl(
// Glow sprites: "Texture1" times the vertex colour, placed by "WorldViewProj".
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
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
uniform sampler2D Texture1;
out vec4 fragColor;
void main() {
  vec4 c = texture(Texture1, uv) * colour;
#ifdef GK_GLOW_PREMULTIPLY
  // Into the glow target: premultiplied, so that overlapping glows add up their coverage.
  fragColor = vec4(c.rgb * c.a, c.a);
#else
  fragColor = c;
#endif
}
#endif
)glsl"
