R"glsl(
// Smoke puffs: "Texture1" times the vertex colour. The puff's inside is made uneven by its own image
// sampled again, turned and enlarged, so that overlapping puffs read as drifting smoke rather than
// discs; the thin edges go first as a puff fades. GK_PREMULTIPLIED: the colour comes out premultiplied
// by its alpha, for a layer that is laid over the scene afterwards.
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
uniform sampler2D Texture1;
out vec4 fragColor;
void main() {
  vec4 c = texture(Texture1, uv);
  vec2 q = mat2(0.8, -0.6, 0.6, 0.8) * (uv - 0.5) * 1.7 + 0.5;
  float wisps = 0.65 + 0.35 * texture(Texture1, q).a;
  float a = c.a * colour.a;
  a *= mix(wisps, 1.0, a);
  a = clamp(a, 0.0, 1.0);
#ifdef GK_PREMULTIPLIED
  fragColor = vec4(c.rgb * colour.rgb * a, a);
#else
  fragColor = vec4(c.rgb * colour.rgb, a);
#endif
}
#endif
)glsl"
