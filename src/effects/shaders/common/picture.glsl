R"glsl(
// Shared by the screen effects, with the quad vertex stage (scene/shaders/common/quad_vertex.glsl), which
// places picture-pixel positions and passes the texture coordinate (0..1 over the picture, or over the
// brush quad's part of it); the fragment stage gets "Background", "Mask" and "Scale" and writes fragColor.
//
// "Mask": how strongly the effect acts at a point is the mask's red channel, 1 for white. The alpha of
// the mask is not read: the authoring tool files an unpainted mask as white with alpha 0 everywhere (the
// demo show's wave brush has exactly that), and such a show is authored to move the whole picture.
#ifdef GK_FRAGMENT_SHADER
in vec2 uv;
uniform sampler2D Background;
uniform vec2 Scale;
out vec4 fragColor;
const float kPi = 3.14159265;
#ifdef GK_MASK_EVERYWHERE
// The techniques for a mask that is white all over: full strength without reading it.
float MaskAt(vec2 at) { return 1.0; }
#else
uniform sampler2D Mask;
float MaskAt(vec2 at) { return texture(Mask, at).r; }
#endif
#endif
)glsl"
