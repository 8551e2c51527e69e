R"glsl(
// The glass ball's shadow with the bright caustic in it, shared by the ball's full look ("Main") and the
// look around the ball ("Shadow"), which draws only them:
//   BallCentre     float2, the ball's centre in picture pixels; BallRadius: its radius;
//   ShadowStrength how dark the shadow is (0..1); RimColour: the light of the caustic;
//   Shadow         the shadow's shape by its alpha, when HasShadow is 1 (else a soft round shadow).
#ifdef GK_FRAGMENT_SHADER
uniform vec2 BallCentre;
uniform float BallRadius;
uniform float ShadowStrength;
uniform vec3 RimColour;
uniform sampler2D Shadow;
uniform float HasShadow;

// `colour` at `p` (picture pixels) under the shadow of a ball of radius R.
vec3 Shadowed(vec3 colour, vec2 p, float R) {
  // The shadow falls below and to the right (the light comes from the upper left).
  vec2 shadowCentre = BallCentre + vec2(0.35, 0.95) * R;
  vec2 s = (p - shadowCentre) / (R * vec2(1.05, 0.45));
  float shadow = HasShadow > 0.5 ? texture(Shadow, s * 0.5 + 0.5).a * step(abs(s.x), 1.0) * step(abs(s.y), 1.0)
                                 : exp(-2.5 * dot(s, s));
  colour *= 1.0 - ShadowStrength * 0.75 * shadow;
  // A ball of glass gathers light into a bright spot inside its shadow.
  vec2 c = (p - (shadowCentre + vec2(0.1, -0.05) * R)) / (R * vec2(0.32, 0.14));
  colour += RimColour * (0.45 * ShadowStrength * exp(-2.0 * dot(c, c)));
  return colour;
}
#endif
)glsl"
