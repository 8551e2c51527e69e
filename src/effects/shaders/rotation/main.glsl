R"glsl(
// Rotation (QX_RotationFX): the picture turned about a centre.
//   coord_transf  float4 (m11, m12, m21, m22): the picture is read at centre + (uv − centre) × M (row
//                 vector), so the picture shows turned by M's inverse; M carries the picture's aspect, so
//                 that the turn is true on the screen;
//   offset        minus the centre, as fractions of the picture;
//   mix_color     its alpha mixes the turned picture over the still one (1: turned only).
// What comes into view from beyond the picture's edges is the picture mirrored.
#ifdef GK_FRAGMENT_SHADER
uniform vec4 coord_transf;
uniform vec2 offset;
uniform vec4 mix_color;
void main() {
  vec2 p = uv + offset;
  vec2 q = vec2(p.x * coord_transf.x + p.y * coord_transf.z, p.x * coord_transf.y + p.y * coord_transf.w) - offset;
  // Mirrored repeat, finite for any input.
  q = clamp(q, -1e4, 1e4);
  q = 1.0 - abs(mod(q, 2.0) - 1.0);
  vec3 turned = texture(Background, q).rgb;
  vec3 still = texture(Background, uv).rgb;
  float a = clamp(mix_color.a, 0.0, 1.0) * MaskAt(uv);
  fragColor = vec4(mix(still, turned * mix_color.rgb, a), 1.0);
}
#endif
)glsl"
