R"glsl(
// Background copy (QX_BackgroundCopy): a shifted copy of the picture over it.
//   offset  float2, the shift in picture widths and heights. The picture repeats mirrored beyond its
//           edges, so a shift of 1 shows the picture mirrored across that axis.
#ifdef GK_FRAGMENT_SHADER
uniform vec2 offset;
void main() {
  vec3 picture = texture(Background, uv).rgb;
  vec3 copy = texture(Background, uv + offset).rgb;
  fragColor = vec4(mix(picture, copy, MaskAt(uv)), 1.0);
}
#endif
)glsl"
