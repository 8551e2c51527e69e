R"glsl(
// One fragment stage per technique, chosen by the define put before this file.
#ifdef GK_FRAGMENT_SHADER
#if defined(FIRE_MAIN)
void main() { fragColor = MainLight(MainHeat(uv)); }
#elif defined(FIRE_MAIN_HEAT)
void main() { fragColor = EncodeHeat(MainHeat(uv)); }
#elif defined(FIRE_MAIN_OVER)
void main() { fragColor = MainLight(HeatAt(uv)); }
#elif defined(FIRE_BAND)
void main() { fragColor = BandColour(BandHeat(uv)); }
#elif defined(FIRE_BAND_HEAT)
void main() { vec4 c = BandColour(BandHeat(uv)); fragColor = vec4(c.rgb * c.a, c.a); }
#elif defined(FIRE_BAND_OVER)
void main() { fragColor = texture(Heat, uv); }
#elif defined(FIRE_BAND_WITH_PICTURE)
uniform sampler2D Picture;
void main() {
  vec4 flames = texture(Heat, uv);
  vec4 picture = texture(Picture, pictureUv);
  fragColor = flames + picture * (1.0 - flames.a);
}
#endif
#endif
)glsl"
