R"glsl(
// "AsEffect": the flame scene's band of flames over its picture. Colours of their own, from deep red
// through orange to a pale yellow core; the flames cover the picture as strongly as they burn.
#ifdef GK_FRAGMENT_SHADER
void main() {
  // The band runs across the whole picture: its pattern repeats three times across.
  float heat = FireHeat(uv * vec2(3.0, 1.0));
  vec3 colour = vec3(clamp(heat * 1.8, 0.0, 1.0), clamp(heat * heat * 1.35, 0.0, 1.0),
                     clamp(pow(heat, 4.0) * 0.9, 0.0, 1.0));
  fragColor = vec4(colour, smoothstep(0.08, 0.5, heat));
}
#endif
)glsl"
