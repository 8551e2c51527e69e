R"glsl(
// The lake: below the horizon, where the mask paints water, the picture's upper part is seen mirrored
// in a lake whose ripples run toward the wind. Ripples are small and dense near the horizon and grow
// toward the viewer; the water is tinted, grained by the lake texture and glints where ripples catch
// bright sky.
//   Horizon        the water's top edge, as a fraction of the picture height (the mirror line);
//   Mask, HasMask  where the water is (red channel; without a mask, everywhere below the horizon);
//   LakeTexture    a tileable water texture that adds grain and small ripples;
//   RippleSize     the ripples' scale (1 is the default size);
//   RippleStrength how far ripples bend the mirror image (0 leaves a still mirror);
//   Reflection     how much of the mirror image the water shows (0..1); the rest is WaterColour;
//   Perspective    how strongly ripples shrink toward the horizon (0..1);
//   TextureDetail  how much of the lake texture shows (0..1);
//   Sparkle        how bright the glints are (0..1);
//   Wind           float2, the way the ripples travel on the screen (x right, y up).
#ifdef GK_FRAGMENT_SHADER
uniform float Horizon;
uniform sampler2D Mask;
uniform float HasMask;
uniform sampler2D LakeTexture;
uniform float RippleSize;
uniform float RippleStrength;
uniform float Reflection;
uniform float Perspective;
uniform float TextureDetail;
uniform float Sparkle;
uniform vec2 Wind;
uniform vec3 WaterColour;

// The height of the water surface at surface point s and its slope.
vec3 Surface(vec2 s, float t) {
  vec2 w = normalize(Wind + vec2(1e-4, 0.0));
  vec2 across = vec2(-w.y, w.x);
  vec2 dirs[4] = vec2[4](w, normalize(w + 0.6 * across), normalize(w - 0.45 * across), normalize(w + 0.2 * across));
  float freqs[4] = float[4](9.0, 14.0, 21.0, 33.0);
  float amps[4] = float[4](1.0, 0.6, 0.35, 0.2);
  vec3 h = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    float phase = dot(s, dirs[i]) * freqs[i] - t * (1.2 + 0.35 * float(i)) * 2.0;
    h.x += amps[i] * sin(phase);
    h.yz += amps[i] * freqs[i] * cos(phase) * dirs[i];
  }
  return h / 2.15;
}

void main() {
  vec3 picture = PictureAt(uv);
  float below = uv.y - Horizon;
  float water = (HasMask > 0.5 ? clamp(texture(Mask, uv).r, 0.0, 1.0) : 1.0) *
                clamp(below * PictureSize.y * 0.75, 0.0, 1.0);
  if (water <= 0.0) {
    fragColor = vec4(picture, 1.0);
    return;
  }
  float depth = clamp(below / max(1.0 - Horizon, 1e-3), 0.0, 1.0);  // 0 at the horizon, 1 at the bottom
  // A point on the water plane: far away at the horizon, near at the bottom.
  float perspective = clamp(Perspective, 0.0, 1.0);
  float near = mix(1.0, 0.06 + 0.94 * depth, perspective);
  float aspect = PictureSize.x / PictureSize.y;
  // How far the row lies across the water: in perspective the distance grows toward the horizon; seen
  // (nearly) flat it follows the rows evenly, so every row still has a ripple of its own.
  float across = 1.0 / near + (1.0 - depth) * 2.2 * clamp(1.0 - 2.0 * perspective, 0.0, 1.0);
  vec2 s = vec2((uv.x - 0.5) * aspect, across) / max(RippleSize, 0.05);
  s.x /= near;
  vec3 h = Surface(s * 1.4, Time);
  // The lake texture scrolls with the wind and adds small ripples of its own.
  vec2 drift = Wind * vec2(1.0, -1.0) * Time * 0.02;
  vec3 grain = texture(LakeTexture, s * vec2(0.18, 0.12) + drift).rgb;
  vec2 slope = h.yz * 0.02 + (grain.rg - vec2(0.35)) * 0.25 * TextureDetail;
  // Nearer ripples bend the image more; on the screen the surface's far direction is up.
  vec2 push = vec2(slope.x, -slope.y) * RippleStrength * (0.25 + 0.75 * near) * 0.06;
  vec2 mirrored = vec2(uv.x + push.x, Horizon - below + push.y * 1.6);
  vec3 reflected = PictureAt(clamp(mirrored, vec2(0.0), vec2(1.0)));
  // Water reflects more at grazing angles (near the horizon).
  float amount = clamp(Reflection, 0.0, 1.0) * mix(1.0, 0.82, depth);
  vec3 lake = mix(WaterColour * (0.55 + 0.6 * grain), reflected, amount);
  lake = mix(lake, lake * (0.7 + 0.8 * grain), clamp(TextureDetail, 0.0, 1.0) * 0.5);
  // Glints where the ripples face the bright sky.
  // (Far ripples are finer than a pixel: they glint less, so they do not flicker.)
  float glint = pow(clamp(0.5 + 0.5 * h.x, 0.0, 1.0), 28.0) * dot(reflected, vec3(0.3, 0.5, 0.2));
  lake += vec3(1.0, 0.97, 0.9) * glint * Sparkle * 1.6 * smoothstep(0.08, 0.4, near);
  // A soft dark band along the shore.
  lake *= mix(0.85, 1.0, clamp(below * PictureSize.y / 6.0, 0.0, 1.0));
  fragColor = vec4(clamp(mix(picture, lake, water), 0.0, 1.0), 1.0);
}
#endif
)glsl"
