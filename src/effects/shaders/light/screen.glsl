R"glsl(
// "Blend_Screen": 1 − (1 − scene) × (1 − colour × strength): it only ever brightens (blend one, inverse
// source colour).
#ifdef GK_FRAGMENT_SHADER
void main() { fragColor = vec4(BlendColor.rgb * LightStrength(), 1.0); }
#endif
)glsl"
