R"glsl(
// A bolt's segments into a layer of the mask pair. Each segment quad runs along the bolt with u across
// it: the light is brightest on the bolt's axis and falls off to its edges, so the narrow core layer
// is a hard bright line and the wide glow layer a soft halo. Added up where branches cross.
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
out vec4 fragColor;
void main() {
  float across = 1.0 - abs(2.0 * uv.x - 1.0);
  float profile = across * across * (3.0 - 2.0 * across);
  float a = clamp(colour.a * profile, 0.0, 1.0);
  fragColor = vec4(colour.rgb * a, a);
}
#endif
)glsl"
