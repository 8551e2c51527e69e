R"glsl(
// "MainFX": the captured scene with the clouds over the whole picture.
#ifdef GK_FRAGMENT_SHADER
void main() {
  vec4 cloud = CloudAt(uv);
  vec3 scene = texture(Scene, uv).rgb;
  fragColor = vec4(mix(scene, cloud.rgb, cloud.a * clamp(MaskAt(uv), 0.0, 1.0)), 1.0);
}
#endif
)glsl"
