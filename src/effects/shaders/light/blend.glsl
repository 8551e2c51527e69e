R"glsl(
// Light II (QX_LightFX_II): a colour laid over the scene with one of four blends, by the blend's render
// states; the fragment gives the colour and its strength.
//   BlendColor  float4 (red, green, blue of the light colour, strength); strength 0 leaves the scene as it is;
//   Texture2    where the light falls (the mask's red channel, 1 for white).
#ifdef GK_FRAGMENT_SHADER
uniform vec4 BlendColor;
uniform sampler2D Texture2;
float LightStrength() { return clamp(BlendColor.a, 0.0, 1.0) * clamp(texture(Texture2, uv).r, 0.0, 1.0); }
#endif
)glsl"
