R"glsl(
// Water (QX_WaterFX): the picture seen through a water surface. A bump map scrolls over the surface and
// bends the picture; a wave runs along the flow; the surface is shaded by a light and tinted.
//   BumpMap     the surface's bumps in red and green (0.5 is flat); wraps;
//   BampTrans   float4, a 2 × 2 matrix (row by row) that turns a bump into a shift of the picture, as a
//               fraction of the picture height: it scales by the bump scale and turns with time;
//   P1, P2      float3, the ripple profile: P1.x + 1 is the ripple strength p (the wave's shift, in
//               picture heights), P2.y is how steep the wave's flanks are (1 and up) for the shading;
//   Time        the waves' clock (radians of the wave along the flow);
//   Direction1  float2, the flow's wave vector: the wave's phase is dot(uv × Scale, Direction1) − Time;
//   Direction2  float2, how far the bump map drifts along the flow per unit of Time;
//   Shadows     0 to 1, how dark the surface gets where it faces away from the light;
//   Vhalf       float3, the unit vector halfway between the light and the viewer;
//   Color       float3, the water's tint (white leaves the colours as they are).
#ifdef GK_FRAGMENT_SHADER
uniform sampler2D BumpMap;
uniform vec4 BampTrans;
uniform vec3 P1;
uniform vec3 P2;
uniform float Time;
uniform vec2 Direction1;
uniform vec2 Direction2;
uniform float Shadows;
uniform vec3 Vhalf;
uniform vec3 Color;
void main() {
  float strength = MaskAt(uv);
  vec2 p = uv * Scale;
  vec2 bump = texture(BumpMap, p + Direction2 * Time).rg * 2.0 - 1.0;
  vec2 shift = vec2(dot(BampTrans.xy, bump), dot(BampTrans.zw, bump));
  float phase = dot(p, Direction1) - Time;
  vec2 flow = Direction1 / max(length(Direction1), 1e-6);
  float ripple = P1.x + 1.0;
  shift += flow * (ripple * sin(phase));
  // Surface slope: the bump and the wave's flank, steeper with P2.y.
  vec3 normal = normalize(vec3(bump * 0.5 + flow * (P2.y - 1.0) * cos(phase), 1.0));
  float facing = clamp(dot(normal, Vhalf) * 0.5 + 0.5, 0.0, 1.0);
  float shade = 1.0 - Shadows * (1.0 - facing);
  shift *= strength;
  shift.x *= Scale.y / Scale.x;
  vec3 seen = texture(Background, uv + shift).rgb * mix(vec3(1.0), Color * shade, strength);
  fragColor = vec4(seen, 1.0);
}
#endif
)glsl"
