R"glsl(
// Text sprites: the text's target ("Texture1", white text on transparent white) tinted by the vertex
// colour. Scrolling text reads the target shifted by "Shift" (in target sizes); what falls outside the
// target is empty, so the text scrolls in from one edge and out at the other.
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
uniform sampler2D Texture1;
#ifdef GK_TEXT_SCROLL
uniform vec2 Shift;
#endif
out vec4 fragColor;
void main() {
#ifdef GK_TEXT_SCROLL
  vec2 at = uv + Shift;
  float inside = step(0.0, at.x) * step(at.x, 1.0) * step(0.0, at.y) * step(at.y, 1.0);
#else
  vec2 at = uv;
  float inside = 1.0;
#endif
  vec4 text = texture(Texture1, clamp(at, 0.0, 1.0));
  fragColor = vec4(text.rgb * colour.rgb, text.a * colour.a * inside);
}
#endif
)glsl"
