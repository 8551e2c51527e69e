R"glsl(
// Test effect: the texture "Texture" times the colour "Tint", placed by "WorldViewProj".
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Texture;
uniform vec4 Tint;
uniform float Weights[2];
out vec4 fragColor;
void main() {
  fragColor = texture(Texture, uv) * Tint * vec4(vec3(Weights[0] + Weights[1]), 1.0);
}
#endif
)glsl"
