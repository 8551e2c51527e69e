R"glsl(
// The glow laid over the scene. "Texture1" is the scene drawn so far, "Texture2" the glow of the sprites
// drawn alone, whose coverage (alpha) says how much each pixel glows; the glow takes the colour of
// "BlendColor" and its strength from BlendColor's alpha.
// Screen blending brightens the scene where it glows; normal blending paints the glow colour over it.
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Texture1;
uniform sampler2D Texture2;
uniform vec4 BlendColor;
out vec4 fragColor;
void main() {
  vec3 scene = texture(Texture1, uv).rgb;
  vec4 glow = texture(Texture2, uv);
  float amount = clamp(glow.a * BlendColor.a, 0.0, 1.0);
#ifdef GK_GLOW_SCREEN
  vec3 light = BlendColor.rgb * amount;
  fragColor = vec4(1.0 - (1.0 - scene) * (1.0 - light), 1.0);
#else
  fragColor = vec4(mix(scene, BlendColor.rgb, amount), 1.0);
#endif
}
#endif
)glsl"
