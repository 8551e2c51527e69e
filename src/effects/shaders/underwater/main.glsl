R"glsl(
// Underwater (QX_UnderwaterFX, FakeUndervater): the whole picture wobbles as if seen through moving
// water, in two crossing ripples.
//   frequency  float2 (a / P, 1 / P): ripples per picture width and height, P the period setting, so that
//              the ripples are round on the screen;
//   amplitude  the largest wobble, as a fraction of the picture height; 0 leaves the picture as it is;
//   time       the ripples' clock: each ripple moves through one cycle per 2 units.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 frequency;
uniform float amplitude;
uniform float time;
void main() {
  float strength = MaskAt(uv);
  vec2 p = uv * frequency * (2.0 * kPi);
  float t = time * kPi;
  vec2 wobble = vec2(FastSin(p.y + t) + 0.5 * FastSin(0.7 * p.x + 1.3 * p.y - 1.7 * t),
                     FastCos(p.x + 0.8 * t) + 0.5 * FastCos(1.2 * p.x - 0.6 * p.y + 1.1 * t)) / 1.5;
  vec2 push = wobble * (amplitude * strength);
  push.x *= frequency.y / max(frequency.x, 1e-6);
  fragColor = vec4(texture(Background, uv + push).rgb, 1.0);
}
#endif
)glsl"
