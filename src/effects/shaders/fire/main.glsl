R"glsl(
// "Main": the flames over the slide, inside the brush quad, added as light.
//   ColorK1     the cool flame colour (FireColor2); ColorK2 what the hot colour adds to it (FireColor1 −
//               FireColor2);
//   Brightness  how much light the flames give (0.3 by default; faded twice with the object's opacity);
//   Density     −1 no flames, 0 as the pattern says, above 0 denser flames (faded with the opacity);
//   Mask        where the fire burns, looked up where the point lands on the screen.
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D Mask;
uniform vec3 ColorK1;
uniform vec3 ColorK2;
uniform float Brightness;
uniform float Density;
void main() {
  float heat = max(FireHeat(uv) * (1.0 + Density), 0.0);
  vec3 colour = ColorK1 + ColorK2 * clamp(heat, 0.0, 1.0) + vec3(smoothstep(0.85, 1.2, heat) * 0.4);
  float light = clamp(heat * Brightness * 3.0, 0.0, 1.0) * clamp(texture(Mask, screenUv).r, 0.0, 1.0);
  fragColor = vec4(clamp(colour, 0.0, 1.0), light);
}
#endif
)glsl"
