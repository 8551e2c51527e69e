R"glsl(
// The explosion: a fireball that bursts, billows and burns away into smoke, on a square sprite. Two noise
// fields, shifted by the two halves of "noise_shift", are blended by "time" (the fraction of the current
// unit of animation time), so the fire boils smoothly from one shift to the next. "noise_params" are the
// ball's radius, how far the billows fray its edge and how much the turbulence stirs its heat. The heat
// picks a colour from "GradientTex" (or from "color2" in the cool parts to "color1" in the hot ones when
// "use_gradient" is 0), white-hot in the core. "phase_1st" (2 down to 0 while the explosion fades in)
// makes the young fireball hotter and brighter; "phase_3rd" (0 up to 1 while it fades out) cools it from
// the edge inwards and turns what is left into dark smoke that thins away. Light is added to the slide,
// smoke covers it: the pass writes colour already multiplied by its coverage.
#ifdef GK_FRAGMENT_SHADER
in vec4 colour;
in vec2 uv;
uniform sampler2D GradientTex;
uniform sampler2D NoiseTex;
uniform float use_gradient;
uniform float use_noise;
uniform vec3 color1;
uniform vec3 color2;
uniform vec4 noise_shift;
uniform vec3 noise_params;
uniform vec2 time;
uniform vec2 phase_3rd;
uniform float phase_1st;
out vec4 fragColor;

float Hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}

float ValueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = Hash(mod(i, 64.0));
  float b = Hash(mod(i + vec2(1.0, 0.0), 64.0));
  float c = Hash(mod(i + vec2(0.0, 1.0), 64.0));
  float d = Hash(mod(i + vec2(1.0, 1.0), 64.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

// Billowing noise, 0..1: rounded puffs on puffs.
float Billows(vec2 p) {
  if (use_noise > 0.5) {
    float a = texture(NoiseTex, p * 0.25).r, b = texture(NoiseTex, p * 0.5 + 0.37).r;
    return 1.0 - abs(a * 2.0 - 1.0) * 0.6 - abs(b * 2.0 - 1.0) * 0.4;
  }
  float sum = 0.0, amplitude = 0.55;
  for (int octave = 0; octave < 4; ++octave) {
    sum += (1.0 - abs(ValueNoise(p) * 2.0 - 1.0)) * amplitude;
    p = p * 2.07 + vec2(17.0, 31.0);
    amplitude *= 0.5;
  }
  return sum / 1.03;
}

void main() {
  vec2 p = uv * 2.0 - 1.0;
  float r = length(p);
  if (r >= 1.0) discard;
  float burn = clamp(phase_3rd.x, 0.0, 1.0);
  float young = clamp(phase_1st * 0.5, 0.0, 1.0);  // 1 as it bursts, 0 once grown
  // The noise is looked at as if from a ball: puffs crowd towards the rim and roll outwards as the
  // explosion grows and burns away.
  vec2 at = p * (2.2 + 0.8 * r) / (1.0 + 0.35 * burn);
  float n1 = Billows(at + noise_shift.xy * 6.0);
  float n2 = Billows(at * 1.13 + vec2(3.1, 1.7) + noise_shift.zw * 6.0);
  float n = n1 * time.y + n2 * time.x;

  float radius = clamp(noise_params.x, 0.05, 1.0) * (0.93 + 0.07 * burn);
  float fray = max(noise_params.y, 0.0);
  float stir = clamp(noise_params.z, 0.0, 1.0);
  // The billowing edge: puffs push the rim out, gaps pull it in.
  float edge = radius * (1.0 - 1.2 * fray + 1.6 * fray * n);
  float d = r / max(edge, 1e-3);  // 0 in the middle, 1 at the rim
  float body = smoothstep(1.0, 0.82, d);
  // Heat: a hot core under a turbulent skin; the young ball burns hotter and the dying one cools from its
  // edge inwards.
  float core = exp(-d * d * 2.2);
  float heat = core * (0.75 + 0.5 * young) + (n - 0.55) * stir * 1.3 + young * 0.25;
  heat -= burn * (0.35 + 1.1 * d);
  heat = clamp(heat, 0.0, 1.3);
  vec3 fire = use_gradient > 0.5 ? texture(GradientTex, vec2(clamp(heat, 0.02, 0.98), 0.5)).rgb
                                 : mix(color2, color1, smoothstep(0.1, 0.85, heat));
  fire = mix(fire, vec3(1.0, 0.97, 0.88), smoothstep(0.85, 1.25, heat));
  float glow = smoothstep(0.05, 0.6, heat);
  // Smoke: the cool puffs of the skin, and more of it as the fire dies; darker in the folds between
  // the puffs.
  float puffs = smoothstep(0.35, 0.85, n + 0.2 * burn);
  float smoke = body * clamp((1.0 - glow) * (0.35 + 0.65 * burn) * puffs, 0.0, 1.0);
  smoke *= 1.0 - young;
  smoke *= 1.0 - smoothstep(0.55, 1.0, burn);  // the smoke thins away last
  vec3 smokeColour = (vec3(0.1, 0.095, 0.09) + color2 * 0.1 * (1.0 - burn)) * (0.55 + 0.9 * puffs) + fire * 0.2 * glow;
  float light = body * glow * (1.0 + 0.6 * young);
  float a = clamp(colour.a, 0.0, 1.0);
  vec3 premultiplied = fire * light + smokeColour * smoke * 0.85;
  float cover = clamp(smoke * 0.85 + light * 0.35, 0.0, 1.0);
  fragColor = vec4(premultiplied * a, cover * a);
}
#endif
)glsl"
