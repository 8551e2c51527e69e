R"glsl(
// Move (QX_MoveFX): the whole picture shifted.
//   Direction  float2: where the picture is read from, as fractions of the picture height (x turned into
//              picture widths here); the picture shows moved by −Direction, so a move toward the effect's
//              angle arrives as a Direction against it.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 Direction;
void main() {
  vec2 shift = Direction * MaskAt(uv);
  shift.x *= Scale.y / max(Scale.x, 1e-6);
  fragColor = vec4(texture(Background, uv + shift).rgb, 1.0);
}
#endif
)glsl"
