R"glsl(
// Clouds (QX_CloudFX): a cloud image scrolled across a sky seen in perspective.
//   Background     the cloud image (its brightness times its opacity is the cloud's thickness), tiled;
//   Scale          (a / s, 1 / s): the image's tiles per brush width and height;
//   Velocity       how far the clouds have drifted, (−direction × clock): sampling there carries the
//                  clouds toward the effect's angle;
//   Threshold      1 or more: thin cloud below 1 − 1 / Threshold is cleared away, the rest sharpened;
//   Density        0 or more: thickens the clouds;
//   ColorK1/K2     tints added to the thin and the thick parts of the clouds;
//   PX_Transform   (b − 1) / b for a depth factor b: 0 is a flat sky; nearer 1 the far edge (v = 0, the
//                  horizon) lies b times deeper than the near one;
//   PY_TransformH, PY_TransformZ  stretch along the view and lift with the depth;
//   tex_shift      (1, ±1, −shift, flip): the sky turned upside down when flipped, and shifted across;
//   mask_tex_shift maps the brush's own coordinates onto the picture for the mask.
// A second, finer look at the same image drifts a little faster and frays the clouds' edges, so they
// change shape as they go; the clouds are lit from above, darker underneath.
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D Scene;
uniform float Threshold;
uniform float Density;
uniform vec3 ColorK1;
uniform vec3 ColorK2;
uniform vec2 Velocity;
uniform vec4 mask_tex_shift;
uniform float PX_Transform;
uniform float PY_TransformH;
uniform float PY_TransformZ;
uniform vec4 tex_shift;

// The cloud's colour and thickness at a point of the brush (0..1 both ways).
vec4 CloudAt(vec2 brush) {
  float v = brush.y * tex_shift.y + tex_shift.w;
  float depth = 1.0 / max(1.0 - clamp(PX_Transform, -8.0, 0.98) * (1.0 - v), 0.02);
  // Both ways the sky plane runs away as deep as the row lies: farther rows show more of it.
  vec2 sky = vec2((brush.x - 0.5) * depth + 0.5 + tex_shift.z, v * depth * PY_TransformH + PY_TransformZ * (depth - 1.0));
  vec2 at = sky * tex_shift.x * Scale + Velocity;
  vec4 c = texture(Background, at);
  vec4 fine = texture(Background, at * 2.37 + Velocity * 0.6 + vec2(0.31, 0.17));
  // A cloud is as thick as it is bright and opaque; the finer look frays it.
  float thickness = dot(c.rgb, vec3(0.3, 0.59, 0.11)) * c.a;
  thickness = clamp(thickness + (dot(fine.rgb, vec3(0.3, 0.59, 0.11)) * fine.a - 0.5) * 0.2, 0.0, 1.0);
  float amount = clamp((1.0 - (1.0 - thickness) * max(Threshold, 0.0)) * (1.0 + max(Density, 0.0)), 0.0, 1.0);
  // Far clouds fade into the haze of the horizon.
  amount *= clamp(1.5 / depth, 0.0, 1.0);
  // Lit from above: the upper side of a cloud (thinner above it) is bright, the thick belly greyer.
  float shade = clamp(0.5 + (thickness - dot(texture(Background, at - vec2(0.0, 0.035)).rgb, vec3(0.33))) * 2.5, 0.0, 1.0);
  vec3 colour = clamp(vec3(0.8) + vec3(0.2, 0.19, 0.17) * shade - vec3(0.14) * smoothstep(0.6, 1.0, thickness) +
                      ColorK1 * (1.0 - amount) + ColorK2 * amount,
                      0.0, 1.0);
  return vec4(colour, amount);
}
#endif
)glsl"
