R"glsl(
// The glow laid over the scene. "Texture1" is the scene drawn so far, "Texture2" the glow of the sprites
// drawn alone, whose coverage (alpha) says how much each pixel glows; the glow takes the colour of
// "BlendColor" and its strength from BlendColor's alpha.
// Screen blending brightens the scene where it glows; normal blending paints the glow colour over it.
// With GK_GLOW_OVER the scene is not read: the pass gives the glow alone, for the device's blending to lay
// over the scene already in the target (the same sums; the scene needs no capture).
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Texture1;
uniform sampler2D Texture2;
uniform vec4 BlendColor;
out vec4 fragColor;
void main() {
  vec4 glow = texture(Texture2, uv);
  float amount = clamp(glow.a * BlendColor.a, 0.0, 1.0);
#if defined(GK_GLOW_OVER) && defined(GK_GLOW_SCREEN)
  fragColor = vec4(BlendColor.rgb * amount, 1.0);  // light + scene × (1 − light)
#elif defined(GK_GLOW_OVER)
  fragColor = vec4(BlendColor.rgb, amount);  // glow × amount + scene × (1 − amount)
#elif defined(GK_GLOW_SCREEN)
  vec3 scene = texture(Texture1, uv).rgb;
  vec3 light = BlendColor.rgb * amount;
  fragColor = vec4(1.0 - (1.0 - scene) * (1.0 - light), 1.0);
#else
  vec3 scene = texture(Texture1, uv).rgb;
  fragColor = vec4(mix(scene, BlendColor.rgb, amount), 1.0);
#endif
}
#endif
)glsl"
