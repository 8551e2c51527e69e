R"glsl(
// Waterfall, technique "ColorWaves", drawn once per band and blended over what is there: the picture
// inside the brush quad, shifted along the fall and tinted, shows where it is bright, so bright water
// seems to stream.
//   shift        float2, the band's shift of the picture (texture units);
//   transluency  the band's opacity, 0 to 1;
//   base_color   float3, the tint of the bands;
//   treshold     the brightness (0 to 1) from which the shifted picture shows fully; it fades in over
//                the 0.1 below.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 shift;
uniform float transluency;
uniform vec3 base_color;
uniform float treshold;
void main() {
  vec3 seen = texture(Background, uv - shift).rgb;
  float brightness = dot(seen, vec3(0.299, 0.587, 0.114));
  float show = clamp((brightness - treshold) / 0.1 + 1.0, 0.0, 1.0);
  fragColor = vec4(seen * base_color, clamp(transluency, 0.0, 1.0) * show * MaskAt(uv));
}
#endif
)glsl"
