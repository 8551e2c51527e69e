R"glsl(
// "Blend_Sum": the colour times the strength added to the scene (blend one, one).
#ifdef GK_FRAGMENT_SHADER
void main() { fragColor = vec4(BlendColor.rgb * LightStrength(), 1.0); }
#endif
)glsl"
