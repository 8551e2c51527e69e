R"glsl(
// How far the haze bends the scene's lookup at `at` (0..1 over the picture): two layers of the bump map
// scroll upward; the shimmer is strongest low in the picture, over the flames, and fades towards the top.
//   Bumpmap     a tileable normal map (red and green around 0.5);
//   stenght     the largest bend, as a fraction of the picture; 0 leaves the scene as it is;
//   Offset      float2 (clock, −clock): how far the bump map has scrolled;
//   bump_scale  float2 (f, aspect × f): bump map tiles per picture width and height, square on the screen.
uniform sampler2D Bumpmap;
uniform float stenght;
uniform vec2 Offset;
uniform vec2 bump_scale;
vec2 HazeBend(vec2 at) {
  vec2 tiles = bump_scale;
  // Reading further down the bump map as the clock runs lifts its shapes: the shimmer rises.
  vec2 rise = vec2(0.0, fract(-Offset.y));
  vec2 b1 = textureLod(Bumpmap, at * tiles + rise + vec2(fract(Offset.x) * 0.15, 0.0), 0.0).rg - 0.5;
  vec2 b2 = textureLod(Bumpmap, at * tiles * 2.7 + rise * 1.6 - vec2(fract(Offset.x) * 0.1, 0.0), 0.0).rg - 0.5;
  float reach = mix(0.3, 1.0, smoothstep(0.05, 0.65, at.y));
  return (b1 + 0.6 * b2) * (2.0 * stenght * reach);
}
)glsl"
