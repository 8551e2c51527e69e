/*
 * Turns a font description into FreeType faces, and turns text into positioned glyphs and coverage
 * bitmaps. MatchFont maps the face name, weight and slant through fontconfig to one font file.
 * Create opens that file as face 0, derives the em size from the requested cell or em height, and
 * records ascent and descent. Characters that face 0 lacks go through FaceFor to fallback faces
 * found through fontconfig; these are opened once and appended, so a face number stays valid while
 * the object lives. Shape cuts text into runs of equal bidi level, script and face and shapes each
 * run with HarfBuzz, and RenderGlyph rasterises one glyph. The const methods can still open faces
 * and fill caches in Impl.
 */
#include "platform/text/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gk {
namespace {

// Each code point from DecodeUtf16 becomes one to four UTF-8 bytes, by range. For example, U+00E9
// gives 0xC3 0xA9. The result is used for the table lookup and for fontconfig.
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (char32_t c : DecodeUtf16(text)) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// A weight of 0 means no preference and becomes 400. Values above 1000 are clamped before
// FcWeightFromOpenType converts them to fontconfig's weight scale.
int FcWeightFor(uint32_t weight) {
  if (weight == 0) weight = 400;  // "don't care"
  return FcWeightFromOpenType(int(std::min<uint32_t>(weight, 1000)));
}

}  // namespace

// Trims spaces at both ends and looks the name up in lower case. For example, " Courier New "
// becomes "courier new" and gets the family listed for it. A name not in the table is returned
// trimmed with its case kept, and an empty name gets the table's default sans family.
std::string FontFamilyFor(std::u16string_view faceName) {
  static const std::unordered_map<std::string, std::string> classic = {
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},
      {"verdana", "Liberation Sans"},
      {"segoe ui", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"trebuchet ms", "Liberation Sans"},
      {"calibri", "Liberation Sans"},
      {"century gothic", "Liberation Sans"},
      {"lucida sans unicode", "Liberation Sans"},
      {"comic sans ms", "Liberation Sans"},
      {"arial black", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"georgia", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},
      {"cambria", "Liberation Serif"},
      {"garamond", "Liberation Serif"},
      {"book antiqua", "Liberation Serif"},
      {"palatino linotype", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},
      {"consolas", "Liberation Mono"},
  };
  std::string name = ToUtf8(faceName);
  const size_t first = name.find_first_not_of(' ');
  const size_t last = name.find_last_not_of(' ');
  // An all-space name has no non-space character, so it becomes empty here.
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  const auto found = classic.find(Lower(name));
  if (found != classic.end()) return found->second;
  return name.empty() ? "Liberation Sans" : name;
}

// On success, match is reset and filled with the file, the face index within it, the family
// actually chosen, and its weight and slant. Weight and slant are regular and roman when the match
// reports none. False, with a reason, only when fontconfig gives no match or no file path.
bool MatchFont(const FontDesc& desc, FontMatch& match, std::string& error) {
  static std::once_flag initialised;
  // call_once makes concurrent first calls run FcInit a single time.
  std::call_once(initialised, [] { FcInit(); });

  FcPattern* pattern = FcPatternCreate();
  const std::string family = FontFamilyFor(desc.faceName);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFor(desc.weight));
  FcPatternAddInteger(pattern, FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitution steps run before FcFontMatch, so configured aliases and default values take
  // part in the match.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  if (!found || FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch || !file) {
    if (found) FcPatternDestroy(found);
    error = "no font available for \"" + family + "\"";
    return false;
  }
  match = FontMatch{};
  // Strings returned by FcPatternGetString belong to the pattern, so each is copied into a
  // std::string before found is destroyed.
  match.file = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(found, FC_INDEX, 0, &match.index);
  FcChar8* foundFamily = nullptr;
  if (FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch && foundFamily) {
    match.family = reinterpret_cast<const char*>(foundFamily);
  }
  match.fcWeight = FC_WEIGHT_REGULAR;
  match.fcSlant = FC_SLANT_ROMAN;
  FcPatternGetInteger(found, FC_WEIGHT, 0, &match.fcWeight);
  FcPatternGetInteger(found, FC_SLANT, 0, &match.fcSlant);
  FcPatternDestroy(found);
  return true;
}

// Holds the FreeType library, the open faces and the per-face data indexed by face number, plus
// the caches that the const methods of FontRasterizer fill. Every face, shaper and the buffer are
// released in its destructor.
struct FontRasterizer::Impl {
  FT_Library library = nullptr;
  // Face 0 is the font's own; the others supply the characters it lacks, found through fontconfig
  // and opened once.
  std::vector<FT_Face> faces;
  std::vector<bool> bold, slant;    // per face: made bold or slanted synthetically
  std::vector<hb_font_t*> shapers;  // per face, made when the face first shapes a run
  FT_F26Dot6 charSize = 0;          // the em size the faces are set to
  std::string family;               // asked of fontconfig for fallbacks
  int fcWeight = 0, fcSlant = 0;    // likewise
  bool wantBold = false, wantItalic = false;
  std::unordered_map<std::string, int> fallbackFiles;  // "file#index" -> face, -1 when unusable
  // The FaceFor result per character, including 0 when no other face was found, so each character
  // is searched for once.
  std::unordered_map<char32_t, int> faceFor;
  // A single HarfBuzz buffer, reused by every Shape call.
  hb_buffer_t* buffer = nullptr;
  // Shapers go before faces because each shaper holds a reference to its face, and faces go before
  // the library that made them.
  ~Impl() {
    if (buffer) hb_buffer_destroy(buffer);
    for (hb_font_t* shaper : shapers)
      if (shaper) hb_font_destroy(shaper);
    for (FT_Face face : faces) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // A FreeType glyph index of 0 means the character is missing. face must be an index into faces.
  bool Has(int face, char32_t c) const { return FT_Get_Char_Index(faces[size_t(face)], c) != 0; }

  hb_font_t* Shaper(int face) {
    // faces grows as fallbacks open, so the shaper list is extended with empty entries to match.
    if (shapers.size() < faces.size()) shapers.resize(faces.size(), nullptr);
    hb_font_t*& shaper = shapers[size_t(face)];
    if (!shaper) {
      shaper = hb_ft_font_create_referenced(faces[size_t(face)]);
      // Advances as the glyphs are drawn: hinted.
      hb_ft_font_set_load_flags(shaper, FT_LOAD_DEFAULT);
    }
    return shaper;
  }

  // A face is made bold or slanted when asked for a style it does not have itself (fontconfig reports
  // the weight asked for when it offers a face without it, so the face's own tables decide).
  void AddFace(FT_Face face) {
    // A face counts as bold by its style flag or by an OS/2 weight class of 600 or more. FreeType
    // marks a face without an OS/2 table with version 0xFFFF.
    bool isBold = face->style_flags & FT_STYLE_FLAG_BOLD;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
      isBold = isBold || os2->usWeightClass >= 600;
    }
    faces.push_back(face);
    bold.push_back(wantBold && !isBold);
    slant.push_back(wantItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC));
  }

  // Opens a fallback face once; -1 when it cannot be used.
  int OpenFallback(const std::string& path, int index) {
    // The entry is added as −1 before opening, so a file that fails to open or to size is
    // remembered and never retried. The "#index" suffix keeps faces of one collection file apart.
    auto [it, added] = fallbackFiles.emplace(path + "#" + std::to_string(index), -1);
    if (!added) return it->second;
    FT_Face opened = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &opened) != 0) return -1;
    FT_Select_Charmap(opened, FT_ENCODING_UNICODE);
    // Fallbacks are set to face 0's em size at 72 dpi, where points equal pixels, so mixed text
    // shares one size.
    if (!FT_IS_SCALABLE(opened) || FT_Set_Char_Size(opened, 0, charSize, 72, 72) != 0) {
      FT_Done_Face(opened);
      return -1;
    }
    AddFace(opened);
    it->second = int(faces.size() - 1);
    return it->second;
  }

  // The face that draws c: the font's own when it has the character, else the face fontconfig finds
  // for it (the font's own when none has it, which then draws its missing-glyph shape).
  int FaceFor(char32_t c) {
    if (Has(0, c)) return 0;
    // Line breaks, tabs and other control characters are never looked for elsewhere.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if (auto found = faceFor.find(c); found != faceFor.end()) return found->second;
    int chosen = 0;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, c);
    // Family, weight and slant go with the required character, so fontconfig prefers a face like
    // the font's own among those that cover c.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
    FcPatternAddInteger(pattern, FC_SLANT, fcSlant);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* file = nullptr;
      int index = 0;
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        const int face = OpenFallback(reinterpret_cast<const char*>(file), index);
        // The −1 of an unusable file is excluded, and Has is checked because the best match need
        // not contain c. Otherwise chosen stays 0.
        if (face > 0 && Has(face, c)) chosen = face;
      }
      FcPatternDestroy(match);
    }
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    faceFor.emplace(c, chosen);
    return chosen;
  }
};

// The order matters: match, start FreeType, open face 0, set the wanted styles, then AddFace. Any
// failure returns null with the reason. The Impl destructor then frees whatever was opened.
std::unique_ptr<FontRasterizer> FontRasterizer::Create(const FontDesc& desc, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::unique_ptr<FontRasterizer> {
    if (error) *error = reason;
    return nullptr;
  };
  std::unique_ptr<FontRasterizer> font(new FontRasterizer());
  font->desc = desc;
  font->impl = std::make_unique<Impl>();
  std::string reason;
  if (!MatchFont(desc, font->match, reason)) return fail(reason);
  if (FT_Init_FreeType(&font->impl->library) != 0) return fail("FreeType could not start");
  FT_Face face = nullptr;
  if (FT_New_Face(font->impl->library, font->match.file.c_str(), font->match.index, &face) != 0) {
    return fail("cannot open font file " + font->match.file);
  }
  Impl& impl = *font->impl;
  // These are set before AddFace, which reads them to decide whether face 0 gets synthetic bold or
  // slant.
  impl.wantBold = desc.weight >= 600;
  impl.wantItalic = desc.italic;
  impl.fcWeight = FcWeightFor(desc.weight);
  impl.fcSlant = desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
  impl.AddFace(face);
  // This check comes after AddFace, so the face is owned by Impl and freed on this return.
  if (!FT_IS_SCALABLE(face)) return fail("font " + font->match.file + " is not scalable");
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  // Cell height = ascent + descent of the Windows metrics where the face has them.
  double cellUnits = double(face->ascender - face->descender);
  double ascentUnits = face->ascender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    cellUnits = double(os2->usWinAscent) + os2->usWinDescent;
    ascentUnits = os2->usWinAscent;
  }
  // If the metrics give no positive cell, the em square is used as the cell.
  if (cellUnits <= 0) cellUnits = face->units_per_EM;
  // A positive height is the cell height (ascent + descent), a negative height is the em size, and
  // 0 means 16.
  int height = desc.height == 0 ? 16 : desc.height;
  height = std::clamp(height, -2048, 2048);
  // For example, height 16 with 2048 units per em and a Windows ascent and descent of 1854 + 434 =
  // 2288 gives em = 16 × 2048 / 2288 ≈ 14.32 px. A height of −12 gives em 12.
  const double em = height > 0 ? height * face->units_per_EM / cellUnits : -height;
  // This is 26.6 fixed point: 14.32 × 64 rounds to 917.
  font->impl->charSize = FT_F26Dot6(std::lround(em * 64));
  font->impl->family = FontFamilyFor(desc.faceName);
  if (FT_Set_Char_Size(face, 0, font->impl->charSize, 72, 72) != 0) {
    return fail("cannot size font " + font->match.file);
  }
  const double scale = em / face->units_per_EM;
  // With a cell height, descent takes the remainder so the two sum exactly to it: in the example,
  // ascent = round(1854 × 14.32 / 2048) = 13 and descent = 3. With an em height, both are rounded
  // from the metrics.
  if (height > 0) {
    font->ascent = int(std::lround(ascentUnits * scale));
    font->descent = height - font->ascent;
  } else {
    font->ascent = int(std::lround(ascentUnits * scale));
    font->descent = int(std::lround((cellUnits - ascentUnits) * scale));
  }
  font->emboldened = impl.bold[0];
  font->slanted = impl.slant[0];
  return font;
}

FontRasterizer::~FontRasterizer() = default;

// Looks at face 0 only; fallbacks are not consulted.
bool FontRasterizer::HasGlyph(char32_t c) const {
  return impl->Has(0, c);
}

// False when the chosen face is face 0 without the character, i.e. it would draw the missing-glyph
// shape.
bool FontRasterizer::CanDraw(char32_t c) const {
  return impl->Has(impl->FaceFor(c), c);
}

int FontRasterizer::FaceCount() const {
  return int(impl->faces.size());
}

std::string FontRasterizer::FaceFamily(int face) const {
  if (face < 0 || face >= FaceCount()) return {};
  const char* name = impl->faces[size_t(face)]->family_name;
  return name ? name : "";
}

// The synthetic bold width is x_ppem / 24 rounded, at least 1. For example, 14 px gives 1 and 48
// px gives 2. It is 0 for faces that are not emboldened.
int FontRasterizer::BoldExtra(int face) const {
  if (!impl->bold[size_t(face)]) return 0;
  return std::max(1, int(std::lround(impl->faces[size_t(face)]->size->metrics.x_ppem / 24.0)));
}

// Uses the face FaceFor picks. It rounds the 26.6 advance to the nearest pixel, e.g. 520 / 64 =
// 8.125 gives 8, and adds the bold width. Returns 0 when the glyph cannot be loaded.
int FontRasterizer::Advance(char32_t c) const {
  const int index = impl->FaceFor(c);
  FT_Face face = impl->faces[size_t(index)];
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return int((face->glyph->advance.x + 32) >> 6) + BoldExtra(index);
}

namespace {

bool IsMark(hb_unicode_funcs_t* unicode, char32_t c) {
  switch (hb_unicode_general_category(unicode, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      // Joiners and variation selectors belong to the character before them.
      return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
  }
}

bool IsNeutralScript(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Latin, Greek and Cyrillic keep the plain spacing of classic text drawing, which stored layouts were
// made with: no kerning, no optional ligatures. Other scripts get every feature their shaping needs.
bool PlainSpacing(hb_script_t script) {
  return IsNeutralScript(script) || script == HB_SCRIPT_LATIN || script == HB_SCRIPT_GREEK ||
         script == HB_SCRIPT_CYRILLIC;
}

}  // namespace

// Returns glyphs run by run in logical order, each run in the order HarfBuzz gives for its
// direction. Every glyph carries its bidi level and run number so the caller can order runs
// visually. Empty text gives an empty result.
std::vector<ShapedGlyph> FontRasterizer::Shape(std::u32string_view text) const {
  static_assert(sizeof(FriBidiChar) == sizeof(char32_t) && sizeof(uint32_t) == sizeof(char32_t));
  std::vector<ShapedGlyph> out;
  const size_t n = text.size();
  // Lengths are passed to FriBidi and HarfBuzz as int, so longer text is not shaped.
  if (n == 0 || n > size_t(std::numeric_limits<int>::max())) return out;
  const auto* chars = reinterpret_cast<const uint32_t*>(text.data());

  // Bidi levels; the paragraph's direction is that of its first strong character (left to right
  // when it has none).
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n, 0);
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(chars), FriBidiStrIndex(n), types.data());
  fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(chars), FriBidiStrIndex(n), types.data(),
                            brackets.data());
  // FRIBIDI_PAR_ON asks FriBidi to detect the direction. If the call fails, every level is reset
  // to 0, which is left to right.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(n), &direction,
                                          levels.data()) == 0) {
    std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
  }

  // Scripts: spaces, digits, punctuation and marks take the script of the text before them (at the
  // start, of the first text after them).
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(n);
  hb_script_t last = HB_SCRIPT_INVALID;
  for (size_t i = 0; i < n; ++i) {
    scripts[i] = hb_unicode_script(unicode, text[i]);
    if (!IsNeutralScript(scripts[i])) {
      // For "12 abc", the first strong character 'a' is Latin, so "12 " is filled back to Latin
      // here.
      if (last == HB_SCRIPT_INVALID) std::fill(scripts.begin(), scripts.begin() + ptrdiff_t(i), scripts[i]);
      last = scripts[i];
    } else if (last != HB_SCRIPT_INVALID) {
      scripts[i] = last;
    }
  }

  // Faces: a mark, or a character the font lacks, stays with the face of the character before it when
  // that face has it, so a cluster is never split between faces.
  std::vector<int> faces(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = text[i];
    // For example, an 'e' followed by a combining accent keeps the accent on the e's face when
    // that face has it, even if FaceFor would choose another.
    if (i > 0 && (IsMark(unicode, c) || !impl->Has(0, c)) && impl->Has(faces[i - 1], c)) {
      faces[i] = faces[i - 1];
    } else {
      faces[i] = impl->FaceFor(c);
    }
  }

  if (!impl->buffer) impl->buffer = hb_buffer_create();
  hb_buffer_t* buffer = impl->buffer;
  static const hb_feature_t kPlain[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  uint32_t run = 0;
  // A run ends where level, script or face changes. For example, Latin then Arabic text gives two
  // runs, numbered 0 and 1.
  for (size_t begin = 0; begin < n; ++run) {
    size_t end = begin + 1;
    while (end < n && levels[end] == levels[begin] && scripts[end] == scripts[begin] &&
           faces[end] == faces[begin]) {
      ++end;
    }
    const int face = faces[begin];
    const bool rtl = levels[begin] & 1;
    hb_buffer_clear_contents(buffer);
    // The whole text goes in with this run's offset and length, so HarfBuzz sees the neighbouring
    // characters as context, and clusters are indices into the whole text.
    hb_buffer_add_utf32(buffer, chars, int(n), unsigned(begin), int(end - begin));
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, scripts[begin]);
    hb_buffer_set_language(buffer, hb_language_get_default());
    // The flags tell HarfBuzz whether this run touches the start or the end of the text.
    hb_buffer_set_flags(buffer, hb_buffer_flags_t((begin == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                                  (end == n ? HB_BUFFER_FLAG_EOT : 0)));
    const bool plain = PlainSpacing(scripts[begin]);
    hb_shape(impl->Shaper(face), buffer, plain ? kPlain : nullptr, plain ? unsigned(std::size(kPlain)) : 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const int bold = BoldExtra(face);
    for (unsigned k = 0; k < count; ++k) {
      ShapedGlyph glyph;
      glyph.glyph = info[k].codepoint;
      glyph.face = face;
      glyph.cluster = info[k].cluster;
      // Positions are in 1/64 pixel and rounded to whole pixels, e.g. 581 gives 9.
      glyph.advance = int(std::lround(pos[k].x_advance / 64.0));
      // Glyphs with zero advance, such as marks, do not get the bold width.
      if (glyph.advance > 0) glyph.advance += bold;
      glyph.offsetX = int(std::lround(pos[k].x_offset / 64.0));
      glyph.offsetY = int(std::lround(pos[k].y_offset / 64.0));
      glyph.level = uint8_t(levels[begin]);
      glyph.run = run;
      out.push_back(glyph);
    }
    begin = end;
  }
  return out;
}

// Renders c with the face FaceFor picks, through its glyph index in that face.
GlyphBitmap FontRasterizer::Render(char32_t c) const {
  const int face = impl->FaceFor(c);
  return RenderGlyph(face, FT_Get_Char_Index(impl->faces[size_t(face)], c));
}

GlyphBitmap FontRasterizer::RenderGlyph(int index, uint32_t glyphIndex) const {
  GlyphBitmap glyph;
  // A negative face means glyphIndex is a character. A face number that is not open gives an empty
  // bitmap.
  if (index < 0) return Render(char32_t(glyphIndex));
  if (index >= FaceCount()) return glyph;
  FT_Face face = impl->faces[size_t(index)];
  // Outlines are required so that emboldening and shear can be applied. Embedded bitmaps are
  // skipped.
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return glyph;
  FT_GlyphSlot slot = face->glyph;
  glyph.advance = int((slot->advance.x + 32) >> 6);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (impl->bold[size_t(index)]) {
      const int extra = BoldExtra(index);
      // The bold width is given in 26.6 units, and the advance grows by the same pixels.
      FT_Outline_Embolden(&slot->outline, extra * 64);
      glyph.advance += extra;
    }
    if (impl->slant[size_t(index)]) {
      const FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  // If rendering fails, the glyph keeps its advance but has an empty bitmap.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.width = int(bitmap.width);
  glyph.height = int(bitmap.rows);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.coverage.resize(size_t(glyph.width) * glyph.height);
  for (int y = 0; y < glyph.height; ++y) {
    // Rows are stepped by pitch, which can exceed the width because of row padding.
    const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      uint8_t value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        value = row[x];
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Monochrome bitmaps hold one bit per pixel, most significant bit first, and become
        // coverage 0 or 255. Other pixel modes are left at 0.
        value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      }
      glyph.coverage[size_t(y) * glyph.width + x] = value;
    }
  }
  return glyph;
}

}  // namespace gk
