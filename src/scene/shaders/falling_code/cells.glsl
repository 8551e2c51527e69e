R"glsl(
// Falling code drawn from the frame's cells, worked out beforehand (the same rain as "Main" gives):
//   Cells          one texel per cell (column x, row y): red 1 + the rows between the cell and the
//                  nearest head above it whose trail reaches it (0: no trail), green the cell's glyph;
// and Columns, TrailLength, Dim, HeadColour, TrailColour, Glyphs and GlyphGrid as "Main" has them.
#ifdef GK_FRAGMENT_SHADER
uniform float Columns;
uniform float TrailLength;
uniform float Dim;
uniform vec3 HeadColour;
uniform vec3 TrailColour;
uniform sampler2D Glyphs;
uniform sampler2D Cells;
uniform float GlyphGrid;

void main() {
  vec2 p = uv * PictureSize;
  float cw = PictureSize.x / max(Columns, 1.0);
  float ch = cw * 1.3;
  float column = floor(p.x / cw);
  float row = floor(p.y / ch);
  vec2 inCell = vec2(p.x / cw, p.y / ch) - vec2(column, row);
  vec4 cell = texelFetch(Cells, ivec2(int(column), int(row)), 0);
  float behind = floor(cell.r * 255.0 + 0.5) - 1.0;
  vec3 colour = PictureAt(uv) * (1.0 - Dim);
  if (behind >= 0.0) {
    // The nearest head's stream is the brightest at this cell, and glows the most.
    float level = pow(1.0 - behind / TrailLength, 1.6);
    float head = behind < 0.5 ? 1.0 : 0.0;
    float glow = exp(-0.8 * behind) * level;
    float glyph = floor(cell.g * 255.0 + 0.5);
    vec2 g = vec2(mod(glyph, GlyphGrid), floor(glyph / GlyphGrid));
    vec4 t = texture(Glyphs, (g + clamp(inCell, 0.02, 0.98)) / GlyphGrid);
    float ink = t.a * max(max(t.r, t.g), t.b);
    vec3 tint = mix(TrailColour, HeadColour, head);
    colour += tint * ink * level * (head > 0.5 ? 1.3 : 1.0);
    float round = 1.0 - smoothstep(0.15, 0.75, length((inCell - 0.5) * vec2(1.0, 1.3)));
    colour += TrailColour * 0.18 * glow * round;
  }
  fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
#endif
)glsl"
