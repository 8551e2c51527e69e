R"glsl(
// "Blend_Normal": the colour over the scene, as opaque as the strength (blended by source alpha).
#ifdef GK_FRAGMENT_SHADER
void main() { fragColor = vec4(BlendColor.rgb, LightStrength()); }
#endif
)glsl"
