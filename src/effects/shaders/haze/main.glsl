R"glsl(
// Heat haze (the flame scene, "common_res.dll" id 63, technique "BumpmapDistortLow2"): the finished scene
// redrawn through a shimmer that rises from the flames (bend.glsl bends the scene's texture lookup).
//   SceneTex    the captured scene (the picture stretched over the whole texture).
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D SceneTex;
void main() {
  fragColor = vec4(texture(SceneTex, uv + HazeBend(uv)).rgb, 1.0);
}
#endif
)glsl"
