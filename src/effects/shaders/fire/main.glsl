R"glsl(
// "Main": the flames over the slide, inside the brush quad, added as light. The flames die down towards
// the quad's sides and top, so the fire has no edges of its own.
//   ColorK1     the cool flame colour (FireColor2); ColorK2 what the hot colour adds to it (FireColor1 −
//               FireColor2);
//   Brightness  how much light the flames give (0.3 by default; faded twice with the object's opacity);
//   Density     −1 no flames, 0 as the pattern says, above 0 denser flames (faded with the opacity);
//   TextureSpan the TextureSpan factor: u runs from 0 to 1 / TextureSpan across the brush;
//   Mask        where the fire burns, looked up where the point lands on the screen.
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D Mask;
uniform vec3 ColorK1;
uniform vec3 ColorK2;
uniform float Brightness;
uniform float Density;
uniform float TextureSpan;

// The heat of the brush's flames at `at` (the brush's own coordinates).
float MainHeat(vec2 at) {
  float across = at.x * (TextureSpan > 0.0 ? TextureSpan : 1.0);  // 0..1 over the brush
  float sides = smoothstep(0.0, 0.3, across) * smoothstep(1.0, 0.7, across);
  float heat = max(FireHeat(at, sides) * (1.0 + Density), 0.0);
  // The foot glows softly rather than ending in a line.
  return heat * mix(0.55, 1.0, smoothstep(1.0, 0.94, at.y));
}

// The light of that heat: its colour, and how strongly it is added.
vec4 MainLight(float heat) {
  float hot = clamp(heat, 0.0, 1.0);
  vec3 colour = ColorK1 + ColorK2 * smoothstep(0.25, 1.0, hot) + vec3(smoothstep(0.9, 1.25, heat) * 0.35);
  // Light builds up with the heat and only slowly saturates, so bright flames keep their shapes.
  float light = (1.0 - exp(-3.2 * heat * max(Brightness, 0.0))) * smoothstep(0.0, 0.12, heat);
  return vec4(clamp(colour, 0.0, 1.0), light * clamp(texture(Mask, screenUv).r, 0.0, 1.0));
}
#endif
)glsl"
