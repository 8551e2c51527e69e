R"glsl(
// "BumpmapDistortGrid": the same haze drawn on a grid of small cells over the picture. The shimmer is
// far broader than a cell (a bump-map texel covers several cells), so the bend is worked out at the
// grid's corners and carried across each cell; the fragment stage only reads the scene.
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
in vec2 inTexCoord0;
uniform mat4 WorldViewProj;
out vec2 bentUv;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * WorldViewProj;
  bentUv = inTexCoord0 + HazeBend(inTexCoord0);
}
#endif
#if defined(GK_FRAGMENT_SHADER) && !defined(HAZE_FLAMES)
in vec2 bentUv;
uniform sampler2D SceneTex;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(SceneTex, bentUv).rgb, 1.0);
}
#endif
)glsl"
