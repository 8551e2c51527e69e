R"glsl(
// The flames at half resolution: a pass of their own ("…Heat") works them out into a small target, and
// the pass over the slide ("…Over") reads it back filtered, so that the costly noise is worked out for a
// quarter of the pixels. The brush's flames keep their heat there and are coloured at full resolution
// (their light depends on the mask under each pixel); the flame scene's band keeps its colour,
// premultiplied by its cover, so that laying it over is one filtered copy ("AsEffectOver"), or one pass
// with the picture under it ("AsEffectWithPicture").
//   HeatRange  the largest heat the target holds (heat is stored as a fraction of it);
//   Heat       the heat target: red the fraction in steps of 1/255, green the rest of it in steps of
//              1/255 of a step (a sum of channels, so linear filtering of the texels filters the heat);
//   HeatSpan   the brush coordinates at the target's far corner (the heat pass's quad ran from 0 to it).
#ifdef GK_FRAGMENT_SHADER
uniform float HeatRange;
uniform sampler2D Heat;
uniform vec2 HeatSpan;

vec4 EncodeHeat(float heat) {
  float steps = clamp(heat / HeatRange, 0.0, 1.0) * 255.0;
  return vec4(floor(steps) / 255.0, fract(steps), 0.0, 1.0);
}

float HeatAt(vec2 at) {
  vec2 stored = texture(Heat, at / HeatSpan).rg;
  return (stored.r + stored.g / 255.0) * HeatRange;
}
#endif
)glsl"
