R"glsl(
// A plant on its quad: the image's root is its bottom edge (v = 1). The plant sways about its root:
// the whole plant leans with the wind ("WMagnitude", growing with the square of the height) and its
// upper parts bend in a quicker ripple ("BMagnitude"), both at "Frequency" on the clock "Time". The
// alpha of "color" is how far the plant has grown: it rises from its root to its full height.
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
uniform sampler2D Texture;
uniform float Time;
uniform float Frequency;
uniform float WMagnitude;
uniform float BMagnitude;
uniform vec4 color;
out vec4 fragColor;
void main() {
  float grown = clamp(color.a, 0.0, 1.0);
  float height = 1.0 - uv.y;  // 0 at the root
  if (grown <= 0.0 || height > grown) discard;
  float h = height / grown;   // height within the grown plant
  float phase = Time * Frequency;
  float lean = WMagnitude * sin(phase) * h * h;
  float bend = BMagnitude * sin(phase * 2.3 + h * 6.0) * h;
  vec2 at = vec2(uv.x - lean - bend, 1.0 - h);
  if (at.x < 0.0 || at.x > 1.0) discard;
  vec4 c = texture(Texture, at) * colour * vec4(color.rgb, 1.0);
  c.a *= clamp(grown * 3.0, 0.0, 1.0);
  fragColor = c;
}
#endif
)glsl"
