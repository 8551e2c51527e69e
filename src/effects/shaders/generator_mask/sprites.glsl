R"glsl(
// Generator particles into their mask: "Texture1" times the vertex colour, premultiplied, laid over
// what the mask already holds.
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
in vec4 inColor;
in vec2 inTexCoord0;
uniform mat4 WorldViewProj;
out vec4 colour;
out vec2 uv;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * WorldViewProj;
  colour = inColor;
  uv = inTexCoord0;
}
#endif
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
