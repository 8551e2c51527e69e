R"glsl(
// "AsEffect": the flame scene's band of flames over its picture. Colours of their own, from deep red
// through orange to a pale yellow core; the flames cover the picture as strongly as they burn. The band
// runs across the whole picture: each tongue is shaped by noise of its own, so nothing repeats.
#ifdef GK_FRAGMENT_SHADER
float BandHeat(vec2 at) {
  return FireHeat(vec2(at.x * 1.7, at.y), 1.0);
}

vec4 BandColour(float heat) {
  vec3 colour = vec3(clamp(heat * 1.6, 0.0, 1.0), clamp(heat * heat * 1.15, 0.0, 1.0),
                     clamp(pow(max(heat - 0.45, 0.0), 2.0) * 1.5, 0.0, 1.0));
  return vec4(colour, smoothstep(0.03, 0.5, heat));
}
#endif
)glsl"
