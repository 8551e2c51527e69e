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
// Sine and cosine within 0.0011 of the exact ones, for distortions whose pushes are a few pixels: a
// fraction of the builtins' work per pixel (a parabola through the turned half-cycle, bent once more).
float FastSin(float x) {
  float t = x * 0.15915494;
  t -= floor(t + 0.5);
  float y = t * (8.0 - 16.0 * abs(t));
  return y * (0.775 + 0.225 * abs(y));
}
float FastCos(float x) { return FastSin(x + 0.5 * kPi); }
#ifdef GK_MASK_EVERYWHERE
// The techniques for a mask that is white all over: full strength without reading it.
float MaskAt(vec2 at) { return 1.0; }
#else
uniform sampler2D Mask;
float MaskAt(vec2 at) { return texture(Mask, at).r; }
#endif
#endif
)glsl"
