R"glsl(
// A glass ball floating over the picture (with shadow.glsl before it). Through the glass the picture
// behind the ball is seen refracted (turned over and magnified, with a thin colour fringe along the
// rim); the glass reflects
// its surroundings, most strongly at grazing angles; a highlight, a bright rim and a soft shadow with a
// caustic spot make it solid.
//   BallCentre     float2, the ball's centre in picture pixels;
//   BallRadius     the radius in picture pixels;
//   Refraction     0: flat glass (the picture passes straight), 1: a solid glass ball;
//   Reflection     how strongly the glass reflects (0..1);
//   ShadowStrength how dark the shadow is (0..1);
//   Spin           the turn of the reflected surroundings, radians;
//   GlassColour    the tint of what is seen through the glass; RimColour: the light of rim and highlight;
//   Has*           1 when the scene has that image: Reflected (surroundings), Highlight (glare drawn over
//                  the ball), Shadow (the shadow's shape), Inside (something floating inside the ball).
#ifdef GK_FRAGMENT_SHADER
uniform float Refraction;
uniform float Reflection;
uniform float Spin;
uniform vec3 GlassColour;
uniform sampler2D Reflected;
uniform sampler2D Highlight;
uniform sampler2D Inside;
uniform float HasReflected;
uniform float HasHighlight;
uniform float HasInside;

vec2 ToUv(vec2 pixels) { return pixels / PictureSize; }

void main() {
  vec2 p = uv * PictureSize;
  float R = max(BallRadius, 1.0);
  vec2 d = (p - BallCentre) / R;
  float r = length(d);
  vec3 colour = Shadowed(PictureAt(uv), p, R);

  if (r < 1.0) {
    float z = sqrt(max(1.0 - r * r, 0.0));
    vec3 n = vec3(d, z);
    // Refraction: near the middle the ball turns the picture over and magnifies it; toward the rim the
    // bending grows. Only there, where the glass bends light most steeply, are the colours bent a
    // little apart: a thin fringe along the edge, none in the middle.
    float k = Refraction * (1.0 + 0.35 * (1.0 - z));
    float spread = 0.022 * pow(r, 5.0);
    vec3 seen;
    for (int i = 0; i < 3; ++i) {
      float ki = k * (1.0 + spread * float(i - 1));
      vec2 at = BallCentre + d * R * (1.0 - 1.6 * ki);
      seen[i] = texture(Picture, ToUv(at))[i];
    }
    // Something floating inside the ball, seen through the front of the glass.
    if (HasInside > 0.5) {
      vec4 inside = texture(Inside, clamp(d * 0.62 * (1.0 + 0.25 * (1.0 - z)) * 0.5 + 0.5, 0.0, 1.0));
      seen = mix(seen, inside.rgb, inside.a);
    }
    seen *= mix(vec3(1.0), GlassColour, 0.55);

    // What the glass reflects: the surroundings (or the picture, mirrored) in the direction the view
    // bounces off the surface, turning with Spin.
    vec3 bounce = reflect(vec3(0.0, 0.0, -1.0), n);
    float cs = cos(Spin), sn = sin(Spin);
    vec2 e = vec2(cs * bounce.x - sn * bounce.y, sn * bounce.x + cs * bounce.y) * 0.5 + 0.5;
    vec3 mirrored = HasReflected > 0.5 ? texture(Reflected, e).rgb : PictureAt(vec2(1.0) - clamp(e, 0.0, 1.0));
    float fresnel = 0.06 + 0.94 * pow(1.0 - z, 4.0);
    vec3 glass = mix(seen, mirrored, clamp(Reflection * (0.25 + 0.75 * fresnel), 0.0, 1.0));

    // Highlight from the upper left, and a softer one from below where light leaves the glass.
    vec3 light = normalize(vec3(-0.45, -0.6, 0.66));
    float shine = pow(max(dot(reflect(-light, n), vec3(0.0, 0.0, 1.0)), 0.0), 48.0);
    if (HasHighlight > 0.5) {
      vec4 h = texture(Highlight, d * 0.5 + 0.5);
      glass += RimColour * h.rgb * h.a;
    } else {
      glass += RimColour * (shine * 1.2);
      glass += RimColour * 0.25 * exp(-18.0 * dot(d - vec2(0.25, 0.55), d - vec2(0.25, 0.55)));
    }
    // A bright rim, with a thin dark line just inside the edge.
    glass += RimColour * 0.5 * smoothstep(0.82, 1.0, r);
    glass *= 1.0 - 0.35 * smoothstep(0.94, 0.985, r) * (1.0 - smoothstep(0.985, 1.0, r));
    // The edge blends over one pixel.
    float edge = clamp((1.0 - r) * R, 0.0, 1.0);
    colour = mix(colour, glass, edge);
  }
  fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
#endif
)glsl"
