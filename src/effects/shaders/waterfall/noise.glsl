R"glsl(
// Waterfall, technique "Noise": the picture inside the brush quad trembles with a drifting noise.
//   NoiseMap         a noise in red and green (0.5 is still); wraps;
//   noise_shift      float2, how far the noise has drifted (texture units of the noise);
//   bump_scale       float2 (a / s, 1 / s): noise repeats per picture width and height;
//   noise_amplitude  the largest shift, as a fraction of the picture.
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D NoiseMap;
uniform vec2 noise_shift;
uniform vec2 bump_scale;
uniform float noise_amplitude;
void main() {
  vec2 noise = texture(NoiseMap, uv * bump_scale + noise_shift).rg * 2.0 - 1.0;
  fragColor = vec4(texture(Background, uv + noise * (noise_amplitude * MaskAt(uv))).rgb, 1.0);
}
#endif
)glsl"
