R"glsl(
// "Main": the clouds over the slide, inside the brush quad (blended by their thickness and the mask).
// Towards the quad's edges the clouds thin out, thick ones reaching further than thin ones, so the
// clouds end in their own ragged outlines rather than along the quad.
#ifdef GK_FRAGMENT_SHADER
void main() {
  vec4 cloud = CloudAt(uv);
  vec2 onPicture = vec2(uv.x * mask_tex_shift.x + mask_tex_shift.y, uv.y * mask_tex_shift.z + mask_tex_shift.w);
  // How far inside the quad: 0 at an edge; the lower edge (nearest the viewer) fades over more.
  float inside = min(min(uv.x, 1.0 - uv.x) * 2.5, min(uv.y * 4.0, (1.0 - uv.y) * 1.6));
  float edges = smoothstep(0.0, 1.0, clamp(inside * (0.6 + cloud.a), 0.0, 1.0));
  float amount = clamp(cloud.a - (1.0 - edges), 0.0, 1.0) * edges;
  fragColor = vec4(cloud.rgb, amount * clamp(MaskAt(onPicture), 0.0, 1.0));
}
#endif
)glsl"
