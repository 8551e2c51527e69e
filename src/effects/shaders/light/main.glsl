R"glsl(
// Light (QX_LightFX), "Main" and "MainFX": the picture lit up, with a soft glow spreading from its bright
// parts, as strongly as the multiplier says.
//   multiplier  0 leaves the picture as it is; 0.4 (the default intensity at full brightness) lights it
//               by 40 % and adds a glow of the same strength.
#ifdef GK_FRAGMENT_SHADER
uniform float multiplier;
void main() {
  vec3 picture = texture(Background, uv).rgb;
  float m = max(multiplier, 0.0) * MaskAt(uv);
  // The glow: the bright parts of the picture on a ring around the point, round on the screen.
  vec2 step = vec2(Scale.y / max(Scale.x, 1e-6), 1.0) * 0.02;
  vec3 glow = vec3(0.0);
  for (int i = 0; i < 6; ++i) {
    float a = float(i) * (kPi / 3.0);
    glow += max(texture(Background, uv + vec2(cos(a), sin(a)) * step).rgb - 0.45, 0.0);
  }
  glow /= 6.0;
  fragColor = vec4(clamp(picture * (1.0 + m) + glow * (2.0 * m), 0.0, 1.0), 1.0);
}
#endif
)glsl"
