R"glsl(
// The mask over the scene, on the picture-sized quad. The mask holds premultiplied colour; a mask
// cleared to white with no coverage (the glints') counts only as far as its coverage reaches.
// GK_COMMON: the mask painted over the scene; GK_SUM: its light added to the scene; GK_SCREEN and
// GK_DODGE: the scene ("Texture1") brightened by the mask ("Texture2") by screen or colour dodge.
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Texture1;
uniform sampler2D Texture2;
out vec4 fragColor;
vec4 Coverage(vec4 m) { return vec4(min(m.rgb, vec3(m.a)), clamp(m.a, 0.0, 1.0)); }
void main() {
#if defined(GK_COMMON) || defined(GK_SUM)
  fragColor = Coverage(texture(Texture1, uv));
#else
  vec3 scene = texture(Texture1, uv).rgb;
  vec3 m = Coverage(texture(Texture2, uv)).rgb;
#ifdef GK_SCREEN
  fragColor = vec4(1.0 - (1.0 - scene) * (1.0 - m), 1.0);
#else
  fragColor = vec4(clamp(scene / max(1.0 - m, vec3(1.0 / 255.0)), 0.0, 1.0), 1.0);
#endif
#endif
}
#endif
)glsl"
