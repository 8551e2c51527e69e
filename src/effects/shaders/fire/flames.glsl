R"glsl(
// Fire (QX_FireFX, and the flame scene's "AsEffect"): flames from a pattern (bright at the bottom, dark at
// the top) made to lick and flicker by three layers of noise that rise at different speeds.
//   uv             the brush's own coordinates: u across (0 to 1 / TextureSpan), v from 0 at the flames'
//                  top to 1 at their foot;
//   Pattern        the flame pattern, tiled across;
//   Noise          a tileable noise (its red channel);
//   c11, c12, c13  the noise layers' offsets: (0, k × clock); sampling further down the noise as the clock
//                  runs makes its shapes, and with them the flames, rise.
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
in vec2 inTexCoord0;
uniform mat4 WorldViewProj;
out vec2 uv;
out vec2 screenUv;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * WorldViewProj;
  uv = inTexCoord0;
  vec2 ndc = gl_Position.xy / max(abs(gl_Position.w), 1e-6);
  screenUv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
}
#endif
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
in vec2 screenUv;
uniform sampler2D Noise;
uniform sampler2D Pattern;
uniform vec2 c11;
uniform vec2 c12;
uniform vec2 c13;
out vec4 fragColor;

// How hot the fire is at a point of the brush, 0 (no flame) to about 1.
float FireHeat(vec2 at) {
  // Noise shapes narrower than tall, so that the flames lick upward.
  float n1 = texture(Noise, at * vec2(3.0, 1.2) + c11 * 0.5).r;
  float n2 = texture(Noise, at * vec2(6.0, 2.4) + c12 * 0.5).r;
  float n3 = texture(Noise, at * vec2(10.0, 4.0) + c13 * 0.5).r;
  float n = n1 * 0.55 + n2 * 0.3 + n3 * 0.15;
  // The tongues sway more towards their tips.
  float sway = 1.0 - 0.6 * clamp(at.y, 0.0, 1.0);
  vec2 q = at + vec2(n2 - 0.5, n - 0.5) * vec2(0.18, 0.45) * sway;
  float shape = texture(Pattern, vec2(q.x, clamp(q.y, 0.002, 0.998))).r;
  return clamp(shape * (0.1 + 1.7 * n * n) - 0.12, 0.0, 1.2);
}
#endif
)glsl"
