R"glsl(
// Fire (QX_FireFX, and the flame scene's "AsEffect"): tongues of flame that rise, lick and flicker. The
// pattern gives the fire its body (bright at the foot, dark at the top); three layers of noise rising at
// their own speeds bend it into tongues and eat into it from above, and a slow noise along the foot
// makes every tongue a different height, so no two side by side are alike.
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
uniform sampler2D Noise;
uniform vec2 c13;
uniform vec2 PictureScale;  // 1 / the picture's size: positions in picture pixels to its texture
out vec2 uv;
out vec2 screenUv;
out vec2 pictureUv;
out float flicker;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * WorldViewProj;
  uv = inTexCoord0;
  pictureUv = inPosition.xy * PictureScale;
  vec2 ndc = gl_Position.xy / max(abs(gl_Position.w), 1e-6);
  screenUv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
  // The whole fire breathes a little: one value per frame, read from a slow walk through the noise.
  flicker = 0.82 + 0.36 * textureLod(Noise, vec2(0.43, c13.y * 0.021), 0.0).r;
}
#endif
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
in vec2 screenUv;
in vec2 pictureUv;
in float flicker;
uniform sampler2D Noise;
uniform sampler2D Pattern;
uniform vec2 c11;
uniform vec2 c12;
uniform vec2 c13;
out vec4 fragColor;

// How hot the fire is at a point, 0 (no flame) to a little over 1. `at` is in fire units: x across
// (about one unit per fire width), y from 0 at the top to 1 at the foot. `sides` lowers the flames
// towards the ends of the fire (0 at an end, 1 in the middle).
float FireHeat(vec2 at, float sides) {
  float h = clamp(1.0 - at.y, 0.0, 1.0);  // height above the foot
  // Noise shapes a little taller than wide, so that the flames lick upward; finer ones rise faster.
  float n1 = texture(Noise, at * vec2(0.9, 0.62) + c11 * 0.3).r;
  float n2 = texture(Noise, at * vec2(1.9, 1.3) + vec2(0.37, 0.11) + c12 * 0.42).r;
  float n3 = texture(Noise, at * vec2(4.1, 3.0) + vec2(0.71, 0.53) + c13 * 0.6).r;
  float turbulence = n1 * 0.45 + n2 * 0.35 + n3 * 0.2;
  // How tall the flames stand here: slow along the foot, and it changes as the fire burns.
  float tall = texture(Noise, vec2(at.x * 0.29 + 0.13, 0.61 + c11.y * 0.012)).r;
  float reach = mix(0.4, 1.15, smoothstep(0.3, 0.7, tall)) * mix(0.3, 1.0, sides);
  // The tongues sway, more towards their tips, and the pattern stands as tall as the flames reach.
  vec2 q = vec2(at.x + (n2 - 0.5) * 0.35 * h, 1.0 - (h + (n1 - 0.5) * 0.3 * h) / max(reach, 0.1));
  // The pattern gives the body; without one the flames still stand on a plain glow that fades upward.
  float body = max(texture(Pattern, vec2(q.x * 0.71 + 0.05, clamp(q.y, 0.004, 0.996))).r, 0.6 * clamp(q.y, 0.0, 1.0)) *
               smoothstep(0.0, 0.4, q.y);
  float heat = body * 1.15 - (turbulence - 0.45) * (0.8 + 1.6 * h) - 0.08;
  // Nothing reaches the top of the brush, and the sides burn low.
  heat *= smoothstep(1.0, 0.8, h) * mix(0.25, 1.0, sides);
  return clamp(heat * flicker, 0.0, 1.25);
}
#endif
)glsl"
