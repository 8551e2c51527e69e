R"glsl(
// "PS_ColorDodge": the scene brightened by its own colour as 1 / (1 − colour × strength) says, up to
// twice as bright (blend destination colour, one: scene × (1 + o)).
#ifdef GK_FRAGMENT_SHADER
void main() {
  vec3 c = clamp(BlendColor.rgb * LightStrength(), 0.0, 0.999);
  fragColor = vec4(min(c / (1.0 - c), vec3(1.0)), 1.0);
}
#endif
)glsl"
