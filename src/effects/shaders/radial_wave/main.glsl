R"glsl(
// Radial waves (QX_RadialWaveFX): rings run out of the centre (or into it) and push the picture outward
// and inward as they pass.
//   bg_scale_factor  float2 (1, (75 / RingScale) × h / w): distances in picture widths, so that the rings
//                    are round on the screen at the default ring scale and flattened or stretched otherwise;
//   center           the rings' centre, as fractions of the picture (it may lie outside the picture);
//   frequency        radians per picture width of distance (one ring per 2π / frequency);
//   amplitude        the largest push, in picture widths; 0 leaves the picture as it is;
//   time             the rings' clock: one ring passes a point per unit; falling time runs them outward.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 bg_scale_factor;
uniform vec2 center;
uniform float frequency;
uniform float amplitude;
uniform float time;
void main() {
  vec2 scale = max(abs(bg_scale_factor), vec2(1e-6));
  vec2 d = (uv - center) * scale;
  float r = length(d);
  // Keep the phase small: a large time only turns the rings.
  float phase = r * frequency + fract(time) * 2.0 * kPi;
  float wave = FastSin(phase);
  vec2 outward = r > 1e-5 ? d / r : vec2(0.0);
  // The rings calm down towards the centre, where their push would have no direction.
  float calm = smoothstep(0.0, 0.02, r);
  vec2 push = outward / scale * (amplitude * wave * calm * MaskAt(uv));
  fragColor = vec4(texture(Background, uv - push).rgb, 1.0);
}
#endif
)glsl"
