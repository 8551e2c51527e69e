R"glsl(
// Generator particles into their mask: "Texture1" times the vertex colour, premultiplied; the technique's
// blending lays them over what the mask already holds, or adds them up (the firework's sparks).
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
uniform sampler2D Texture1;
out vec4 fragColor;
void main() {
  vec4 c = texture(Texture1, uv) * colour;
  fragColor = vec4(c.rgb * c.a, c.a);
}
#endif
)glsl"
