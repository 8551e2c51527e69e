R"glsl(
// Pattern brush (QX_PatternBrush): a pattern image tiled over the picture.
//   Pattern       the pattern (the current frame of an animated one); its alpha says where it covers;
//   coord_transf  float4 (T11, T12, T21, T22): the 2 × 2 matrix that takes a picture point (u, v, 0..1)
//                 as a row vector to pattern tiles (tile counts, flips and the turn);
//   offset        float2, where the tiling starts, in tiles;
//   scale         float2 (pattern width / height, 1): the tile's shape. The turn of coord_transf is made
//                 in square units (x stretched by the tile's width over its height, and shrunk back
//                 after), so that a turned pattern of any shape keeps its right angles;
//   mix_color     float4, the pattern's tint, its alpha the pattern's opacity (0 shows the picture alone).
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D Pattern;
uniform vec4 coord_transf;
uniform vec2 offset;
uniform vec2 scale;
uniform vec4 mix_color;
void main() {
  vec2 shape = max(scale, vec2(1e-6));
  vec2 p = uv * shape;
  vec2 tile = vec2(p.x * coord_transf.x + p.y * coord_transf.z, p.x * coord_transf.y + p.y * coord_transf.w) / shape;
  vec4 pattern = texture(Pattern, tile + offset);
  vec3 picture = texture(Background, uv).rgb;
  float cover = clamp(pattern.a * mix_color.a * MaskAt(uv), 0.0, 1.0);
  fragColor = vec4(mix(picture, pattern.rgb * mix_color.rgb, cover), 1.0);
}
#endif
)glsl"
