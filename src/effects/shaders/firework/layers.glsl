R"glsl(
// The two layers of a firework over the scene, as light: the glow ("Texture2") in its own colours and
// the core ("Texture3") burning white-hot where it is dense. The scene itself is left as drawn.
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Texture2;
uniform sampler2D Texture3;
out vec4 fragColor;
void main() {
  vec4 glow = texture(Texture2, uv);
  vec4 core = texture(Texture3, uv);
#ifdef GK_LIGHTNING
  // A bolt: a soft halo and a core that turns white where it is brightest.
  vec3 light = glow.rgb * 0.8 + core.rgb + vec3(smoothstep(0.35, 1.0, core.a)) * 0.8;
#else
  vec3 light = glow.rgb * 0.7 + core.rgb + vec3(smoothstep(0.5, 1.5, core.a)) * 0.5;
#endif
  fragColor = vec4(light, 1.0);
}
#endif
)glsl"
