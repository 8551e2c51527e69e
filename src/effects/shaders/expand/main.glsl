R"glsl(
// Expand (QX_ExpandFX): the picture swells (or shrinks) about a centre, most at the centre and fading out
// over about two thirds of the picture height, round on the screen.
//   amplitude  float2 (swelling, shrinking), each 0 or more: a swelling of 0.25 shows the centre 4/3 times
//              as large; a shrinking draws it smaller; (0, 0) leaves the picture as it is;
//   center     the centre, as fractions of the picture.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 amplitude;
uniform vec2 center;
void main() {
  float aspect = Scale.x / max(Scale.y, 1e-6);
  vec2 d = (uv - center) * vec2(aspect, 1.0);
  float r = length(d);
  float reach = 1.0 - smoothstep(0.0, 0.65, r);
  float k = clamp(amplitude.x - amplitude.y, -0.9, 0.9) * reach * MaskAt(uv);
  vec2 from = center + (uv - center) * (1.0 - k);
  fragColor = vec4(texture(Background, from).rgb, 1.0);
}
#endif
)glsl"
