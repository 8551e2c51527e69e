R"glsl(
// "SceneCopy": the captured scene ("Texture1") as it is, put back before a blend when the light took the
// capture.
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D Texture1;
void main() { fragColor = vec4(texture(Texture1, uv).rgb, 1.0); }
#endif
)glsl"
