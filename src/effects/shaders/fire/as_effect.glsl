R"glsl(
// "AsEffect": the flame scene's band of flames over its picture. Colours of their own, from deep red
// through orange to a pale yellow core; the flames cover the picture as strongly as they burn. The band
// runs across the whole picture: each tongue is shaped by noise of its own, so nothing repeats.
#ifdef GK_FRAGMENT_SHADER
void main() {
  float heat = FireHeat(vec2(uv.x * 1.7, uv.y), 1.0);
  vec3 colour = vec3(clamp(heat * 1.6, 0.0, 1.0), clamp(heat * heat * 1.15, 0.0, 1.0),
                     clamp(pow(max(heat - 0.45, 0.0), 2.0) * 1.5, 0.0, 1.0));
  fragColor = vec4(colour, smoothstep(0.03, 0.5, heat));
}
#endif
)glsl"
