R"glsl(
// Heat haze (the flame scene, "common_res.dll" id 63, technique "BumpmapDistortLow2"): the finished scene
// redrawn through a shimmer that rises from the flames: two layers of a bump map scroll upward and bend
// the scene's texture lookup; the shimmer is strongest low in the picture, over the flames, and fades
// towards the top.
//   SceneTex    the captured scene (the picture stretched over the whole texture);
//   Bumpmap     a tileable normal map (red and green around 0.5);
//   stenght     the largest bend, as a fraction of the picture; 0 leaves the scene as it is;
//   Offset      float2 (clock, −clock): how far the bump map has scrolled;
//   bump_scale  float2 (f, aspect × f): bump map tiles per picture width and height, square on the screen.
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D SceneTex;
uniform sampler2D Bumpmap;
uniform float stenght;
uniform vec2 Offset;
uniform vec2 bump_scale;
void main() {
  vec2 tiles = bump_scale;
  // Reading further down the bump map as the clock runs lifts its shapes: the shimmer rises.
  vec2 rise = vec2(0.0, fract(-Offset.y));
  vec2 b1 = texture(Bumpmap, uv * tiles + rise + vec2(fract(Offset.x) * 0.15, 0.0)).rg - 0.5;
  vec2 b2 = texture(Bumpmap, uv * tiles * 2.7 + rise * 1.6 - vec2(fract(Offset.x) * 0.1, 0.0)).rg - 0.5;
  float reach = mix(0.3, 1.0, smoothstep(0.05, 0.65, uv.y));
  vec2 bend = (b1 + 0.6 * b2) * (2.0 * stenght * reach);
  fragColor = vec4(texture(SceneTex, uv + bend).rgb, 1.0);
}
#endif
)glsl"
