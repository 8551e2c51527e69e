R"glsl(
// Falling code: columns of glyphs rain down over the dimmed picture. In every raining column a bright
// head glyph falls row by row and leaves a trail that fades behind it; the glyphs stay in their cells
// and change now and then, as on an old terminal.
//   Columns        how many columns across the picture (cells are 1.3 times as tall as wide);
//   TrailLength    glyphs in a trail, the head included;
//   Density        the share of columns that rain (two streams each at most), 0..1;
//   Dim            how much the picture darkens under the code, 0..1;
//   RowsPerSecond  how fast a head falls on average, in rows per second of the clock;
//   GlyphRate      glyph changes per second in a cell, on average;
//   Seed           chooses the glyphs;
//   Streams        per column (x) and stream (y, two of them): whether it rains (red below Density),
//                  its speed (green), its gap (blue) and where it starts (alpha), each a random 0..1;
//   HeadColour, TrailColour: the head glyph's colour and the trail's;
//   Glyphs         the glyph sheet, GlyphGrid × GlyphGrid cells; a glyph's ink is its alpha times its
//                  brightness.
#ifdef GK_FRAGMENT_SHADER
uniform float Columns;
uniform float TrailLength;
uniform float Density;
uniform float Dim;
uniform float RowsPerSecond;
uniform float GlyphRate;
uniform float Seed;
uniform vec3 HeadColour;
uniform vec3 TrailColour;
uniform sampler2D Glyphs;
uniform sampler2D Streams;
uniform float GlyphGrid;

uint Mix(uint x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}
float Random(uint a, uint b) {
  return float(Mix(a * 0x9E3779B1u + b * 0x85EBCA77u + uint(Seed) * 0x632BE5ABu) >> 8) / 16777216.0;
}

void main() {
  vec2 p = uv * PictureSize;
  float cw = PictureSize.x / max(Columns, 1.0);
  float ch = cw * 1.3;
  float column = floor(p.x / cw);
  float row = floor(p.y / ch);
  vec2 inCell = vec2(p.x / cw, p.y / ch) - vec2(column, row);
  float rows = ceil(PictureSize.y / ch);
  uint cu = uint(int(column) + 65536);

  // The brightest of the column's streams at this cell: 1 at the head, fading along the trail.
  float level = 0.0, head = 0.0, glow = 0.0;
  for (int s = 0; s < 2; ++s) {
    vec4 stream = texelFetch(Streams, ivec2(int(column) % 512, s), 0);
    if (stream.r >= Density) continue;
    float speed = RowsPerSecond * (0.55 + 0.9 * stream.g);
    float period = rows + TrailLength + 3.0 + floor(stream.b * rows);
    float at = mod(Time * speed + stream.a * period, period);
    float behind = floor(at) - row;  // rows between the head and this cell
    if (behind < 0.0 || behind >= TrailLength) continue;
    float fade = pow(1.0 - behind / TrailLength, 1.6);
    level = max(level, fade);
    if (behind < 0.5) head = 1.0;
    glow = max(glow, exp(-0.8 * behind) * fade);
  }
  vec3 colour = PictureAt(uv) * (1.0 - Dim);
  if (level > 0.0) {
    // Each cell shows a glyph that changes at its own rate.
    uint cell = cu * 4099u + uint(int(row) + 65536);
    float rate = GlyphRate * (0.3 + 1.4 * Random(cell, 5u));
    uint step = uint(max(floor(Time * rate + Random(cell, 6u) * 16.0), 0.0));
    float cells = GlyphGrid * GlyphGrid;
    float glyph = floor(Random(cell, 7u + step * 13u) * cells);
    vec2 g = vec2(mod(glyph, GlyphGrid), floor(glyph / GlyphGrid));
    vec4 t = texture(Glyphs, (g + clamp(inCell, 0.02, 0.98)) / GlyphGrid);
    float ink = t.a * max(max(t.r, t.g), t.b);
    vec3 tint = mix(TrailColour, HeadColour, head);
    colour += tint * ink * level * (head > 0.5 ? 1.3 : 1.0);
    // A soft glow around the glyphs near the head of each stream.
    float round = 1.0 - smoothstep(0.15, 0.75, length((inCell - 0.5) * vec2(1.0, 1.3)));
    colour += TrailColour * 0.18 * glow * round;
  }
  fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
#endif
)glsl"
