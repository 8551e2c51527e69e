R"glsl(
// The current frame of an animation ("Texture") on its quad, tinted and faded by "Color".
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Texture;
uniform vec4 Color;
out vec4 fragColor;
void main() { fragColor = texture(Texture, uv) * Color; }
#endif
)glsl"
