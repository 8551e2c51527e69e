R"glsl(
// Falling code where no stream's trail passes: the dimmed picture alone, as "Main" gives it there.
#ifdef GK_FRAGMENT_SHADER
uniform float Dim;
void main() {
  vec3 colour = PictureAt(uv) * (1.0 - Dim);
  fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
#endif
)glsl"
