R"glsl(
// "Main": the clouds over the slide, inside the brush quad (blended by their thickness and the mask), softly
// fading out at its edges.
#ifdef GK_FRAGMENT_SHADER
void main() {
  vec4 cloud = CloudAt(uv);
  vec2 onPicture = vec2(uv.x * mask_tex_shift.x + mask_tex_shift.y, uv.y * mask_tex_shift.z + mask_tex_shift.w);
  // The brush's edges are soft.
  float edges = smoothstep(0.0, 0.04, uv.x) * smoothstep(1.0, 0.96, uv.x) * smoothstep(0.0, 0.04, uv.y) *
                smoothstep(1.0, 0.8, uv.y);
  fragColor = vec4(cloud.rgb, cloud.a * edges * clamp(MaskAt(onPicture), 0.0, 1.0));
}
#endif
)glsl"
