R"glsl(
// Bend (QX_BendFX): the picture bent about a centre, like a stem swaying from its foot.
//   Center  the foot of the bend, as fractions of the picture;
//   Angle   radians the picture turns about the centre (positive: counter-clockwise on the screen);
//   Bend    0 turns it stiffly; above 0 a point turns the more the further it lies from the centre
//           (Angle × Bend × distance, distance in picture heights), so the picture curves;
//   Scale   (a / s, 1 / s): a = the picture's width / height, so the turn is true on the screen.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 Center;
uniform float Angle;
uniform float Bend;
void main() {
  float aspect = Scale.x / max(Scale.y, 1e-6);
  vec2 d = (uv - Center) * vec2(aspect, 1.0);
  float r = length(d);
  float turn = Bend > 0.0 ? Angle * Bend * r : Angle;
  turn *= MaskAt(uv);
  // Read from where the point came from: turned back by the angle (y points down).
  float c = cos(turn), s = sin(turn);
  vec2 from = vec2(d.x * c - d.y * s, d.x * s + d.y * c);
  vec2 q = Center + from / vec2(aspect, 1.0);
  q = clamp(q, -1e4, 1e4);
  q = 1.0 - abs(mod(q, 2.0) - 1.0);
  fragColor = vec4(texture(Background, q).rgb, 1.0);
}
#endif
)glsl"
