R"glsl(
// Around the glass ball (with shadow.glsl before it): the picture under the ball's shadow.
#ifdef GK_FRAGMENT_SHADER
void main() {
  vec2 p = uv * PictureSize;
  float R = max(BallRadius, 1.0);
  fragColor = vec4(clamp(Shadowed(PictureAt(uv), p, R), 0.0, 1.0), 1.0);
}
#endif
)glsl"
