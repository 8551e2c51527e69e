R"glsl(
// "BumpmapDistortGridFlames": the haze straight over the picture and the flame scene's band, when
// nothing else is drawn over them. The grid bends as in "BumpmapDistortGrid" (its vertex stage); the
// fragment stage reads the picture and the flames' target at the bent point and lays the flames over
// the picture, as the captured scene would hold them.
//   Picture  the scene's picture;
//   Flames   the band's flames, premultiplied, texture coordinates over the band (0 at its top);
//   Band     the band's top and 1 / its height, in the picture's texture coordinates.
#ifdef GK_FRAGMENT_SHADER
in vec2 bentUv;
uniform sampler2D Picture;
uniform sampler2D Flames;
uniform vec2 Band;
out vec4 fragColor;
void main() {
  // The scene ends at the picture's edges: a bend past them reads the edge.
  vec2 at = clamp(bentUv, 0.0, 1.0);
  vec3 picture = texture(Picture, at).rgb;
  float v = (at.y - Band.x) * Band.y;
  vec4 flames = v >= 0.0 ? texture(Flames, vec2(at.x, v)) : vec4(0.0);
  fragColor = vec4(flames.rgb + picture * (1.0 - flames.a), 1.0);
}
#endif
)glsl"
