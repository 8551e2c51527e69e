R"glsl(
// Water rings: rain drops fall on the picture as on still water; from every drop rings spread, a few
// crests each, and bend the picture beneath them as they pass. Crests catch the light.
//   DropCount      how many drops are under way (at most 32);
//   Drops          per drop: centre x and y (picture pixels), age (0 when it lands, 1 when its rings
//                  have died away) and 0 (unused);
//   RingRadius     how far the first crest travels during a drop's life, picture pixels;
//   RingWidth      the distance between crests, picture pixels;
//   Crests         crests per drop;
//   Strength       how far the crests bend the picture (0: not at all);
//   Highlight      how bright the lit side of a crest gets (0..);
//   Flatten        rings seen at an angle: 0 circles, toward 1 ever flatter ellipses.
#ifdef GK_FRAGMENT_SHADER
uniform float DropCount;
uniform vec4 Drops[32];
uniform float RingRadius;
uniform float RingWidth;
uniform float Crests;
uniform float Strength;
uniform float Highlight;
uniform float Flatten;

void main() {
  vec2 p = uv * PictureSize;
  float squash = 1.0 / max(1.0 - Flatten, 0.1);
  vec2 push = vec2(0.0);
  float light = 0.0;
  int n = int(min(DropCount, 32.0));
  for (int i = 0; i < n; ++i) {
    vec4 drop = Drops[i];
    vec2 d = (p - drop.xy) * vec2(1.0, squash);
    float r = length(d);
    float age = drop.z;
    float front = age * RingRadius;  // the first crest
    float behind = front - r;        // how far inside the first crest this point lies
    float span = RingWidth * Crests;
    if (behind < -RingWidth || behind > span || r < 1e-3) continue;
    // Crests: a sine under an envelope that opens at the front and closes after the last crest; the
    // rings weaken as they spread.
    float x = behind / max(RingWidth, 1.0);
    float envelope = smoothstep(-1.0, 0.0, x) * (1.0 - smoothstep(Crests - 1.0, Crests, x));
    float fade = (1.0 - age) * (1.0 - age);
    float slope = cos(x * 2.0 * kPi) * envelope * fade;
    vec2 dir = d / r;
    push += dir * slope;
    // The side of a crest that faces the light (from the upper left) brightens, the other darkens.
    light += dot(dir, normalize(vec2(-0.6, -0.8))) * slope;
  }
  vec2 at = uv - push * Strength * RingWidth * 0.35 / PictureSize;
  vec3 colour = PictureAt(clamp(at, vec2(0.0), vec2(1.0)));
  colour += vec3(0.9, 0.95, 1.0) * max(light, 0.0) * Highlight * 0.4;
  colour *= 1.0 - min(max(-light, 0.0) * Highlight * 0.25, 0.6);
  fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
#endif
)glsl"
