R"glsl(
// "Main": the clouds over the slide, inside the brush quad (blended by their thickness and the mask).
#ifdef GK_FRAGMENT_SHADER
void main() {
  vec4 cloud = CloudAt(uv);
  vec2 onPicture = vec2(uv.x * mask_tex_shift.x + mask_tex_shift.y, uv.y * mask_tex_shift.z + mask_tex_shift.w);
  fragColor = vec4(cloud.rgb, cloud.a * clamp(MaskAt(onPicture), 0.0, 1.0));
}
#endif
)glsl"
