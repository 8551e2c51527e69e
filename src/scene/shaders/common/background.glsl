R"glsl(
// Shared by the background scenes, with the quad vertex stage (quad_vertex.glsl), which places the
// picture's quad (picture pixels) and passes the picture coordinate (0..1, y down); the fragment stage gets
// the picture, its size in pixels and the scene's clock, and writes fragColor.
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Picture;
uniform vec2 PictureSize;
uniform float Time;
out vec4 fragColor;
const float kPi = 3.14159265;
vec3 PictureAt(vec2 at) { return texture(Picture, at).rgb; }
#endif
)glsl"
