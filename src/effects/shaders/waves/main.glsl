R"glsl(
// Waves (QX_WavesFX): parallel waves run across the picture and push it sideways to their fronts.
//   direction    float2, the way the waves travel (unit vector, picture axes, y down);
//   direction_n  float2, the way a crest pushes the picture (unit vector);
//   frequency    waves per unit of the "Scale"d picture (uv × Scale), in radians;
//   amplitude    the largest push, as a fraction of the picture height; 0 leaves the picture as it is;
//   time         the waves' phase clock: one full cycle per 2 units;
//   Scale        (a / s, 1 / s): picture coordinates made square and scaled by the brush scale s.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 direction;
uniform vec2 direction_n;
uniform float frequency;
uniform float amplitude;
uniform float time;
void main() {
  float strength = MaskAt(uv);
  vec2 p = uv * Scale;
  float phase = frequency * dot(p, direction) - time * kPi;
  float wave = FastSin(phase);
  // The push, in picture heights, turned into texture units (x is a picture widths' fraction).
  vec2 push = direction_n * (amplitude * wave * strength);
  push.x *= Scale.y / Scale.x;
  fragColor = vec4(texture(Background, uv + push).rgb, 1.0);
}
#endif
)glsl"
