R"glsl(
// Glow sprites: "Texture1" times the vertex colour, placed by "WorldViewProj".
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
