R"glsl(
// The picture (or the captured scene) as it is: what an effect that draws only part of the picture puts
// back first when it took the capture.
#ifdef GK_FRAGMENT_SHADER
void main() { fragColor = vec4(texture(Background, uv).rgb, 1.0); }
#endif
)glsl"
