R"glsl(
// The explosion: a ball of turbulent fire on a square sprite. Two noise fields, shifted by the two
// halves of "noise_shift", are blended by "time" (the fraction of the current unit of animation time),
// so the fire boils smoothly from one shift to the next. "noise_params" are the ball's radius, how far
// the noise frays its edge and how much it stirs its heat. The heat picks a colour from "GradientTex"
// (or from "color2" at the rim to "color1" in the core when "use_gradient" is 0). "phase_1st" (2 down
// to 0 while the explosion fades in) makes the young fireball hotter; "phase_3rd" (0 up to 1 while it
// fades out) burns it away from the thin parts inwards. Drawn additively.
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

float Noise(vec2 p) {
  if (use_noise > 0.5) {
    return texture(NoiseTex, p * 0.25).r * 0.6 + texture(NoiseTex, p * 0.5 + 0.37).r * 0.4;
  }
  float sum = 0.0, amplitude = 0.5;
  for (int octave = 0; octave < 4; ++octave) {
    sum += ValueNoise(p) * amplitude;
    p = p * 2.03 + vec2(17.0, 31.0);
    amplitude *= 0.5;
  }
  return sum / 0.9375;
}

void main() {
  vec2 p = uv * 2.0 - 1.0;
  float r = length(p);
  vec2 at = uv * 4.0;
  float n1 = Noise(at + noise_shift.xy * 8.0);
  float n2 = Noise(at + noise_shift.zw * 8.0);
  float n = n1 * time.y + n2 * time.x;

  float radius = noise_params.x;
  float fray = noise_params.y;
  float stir = noise_params.z;
  float edge = radius + (n - 0.5) * 2.0 * fray;
  float density = clamp((edge - r) / max(0.2 * radius, 1e-3), 0.0, 1.0);
  float heat = clamp(pow(density, 1.5) * mix(0.8, n * 1.5, stir) + phase_1st * 0.25 * density, 0.0, 1.0);

  // Fading out burns the fire away where it is thinnest first.
  float burn = phase_3rd.x;
  float alpha = density * smoothstep(burn, burn + 0.25, heat * (0.5 + 0.5 * n) + (1.0 - burn) * 0.2);

  vec3 fire = use_gradient > 0.5 ? texture(GradientTex, vec2(clamp(heat, 0.02, 0.98), 0.5)).rgb
                                 : mix(color2, color1, heat);
  fire = mix(fire, vec3(1.0), smoothstep(0.9, 1.0, heat) * 0.4 * (1.0 - burn));
  fragColor = vec4(fire, clamp(alpha * 0.85, 0.0, 1.0) * colour.a);
}
#endif
)glsl"
