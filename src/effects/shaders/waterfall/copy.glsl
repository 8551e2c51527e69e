R"glsl(
// Waterfall, "Main" and "MainFX": the picture (or the captured scene) as it is.
#ifdef GK_FRAGMENT_SHADER
void main() { fragColor = vec4(texture(Background, uv).rgb, 1.0); }
#endif
)glsl"
