#include "platform/text/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gk {
namespace {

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

int FcWeightFor(uint32_t weight) {
    if (weight == 0) weight = 400;  // "don't care"
    return FcWeightFromOpenType(int(std::min<uint32_t>(weight, 1000)));
}

}  // namespace

std::string FontFamilyFor(std::u16string_view faceName) {
    static const std::unordered_map<std::string, std::string> classic = {
        {"arial", "Liberation Sans"},           {"helvetica", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},          {"verdana", "Liberation Sans"},
        {"segoe ui", "Liberation Sans"},        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"}, {"trebuchet ms", "Liberation Sans"},
        {"calibri", "Liberation Sans"},         {"century gothic", "Liberation Sans"},
        {"lucida sans unicode", "Liberation Sans"}, {"comic sans ms", "Liberation Sans"},
        {"arial black", "Liberation Sans"},     {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
        {"georgia", "Liberation Serif"},        {"ms serif", "Liberation Serif"},
        {"cambria", "Liberation Serif"},        {"garamond", "Liberation Serif"},
        {"book antiqua", "Liberation Serif"},   {"palatino linotype", "Liberation Serif"},
        {"courier new", "Liberation Mono"},     {"courier", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},  {"consolas", "Liberation Mono"},
    };
    std::string name = ToUtf8(faceName);
    const size_t first = name.find_first_not_of(' ');
    const size_t last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    const auto found = classic.find(Lower(name));
    if (found != classic.end()) return found->second;
    return name.empty() ? "Liberation Sans" : name;
}

bool MatchFont(const FontDesc& desc, FontMatch& match, std::string& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { FcInit(); });

    FcPattern* pattern = FcPatternCreate();
    const std::string family = FontFamilyFor(desc.faceName);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFor(desc.weight));
    FcPatternAddInteger(pattern, FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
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

struct FontRasterizer::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_F26Dot6 charSize = 0;  // the em size the faces are set to
    std::string family;       // asked of fontconfig for fallbacks
    // Faces that supply the characters the face lacks, found through fontconfig and opened once.
    std::unordered_map<std::string, FT_Face> fallbackFaces;
    std::unordered_map<char32_t, FT_Face> faceFor;
    ~Impl() {
        for (auto& entry : fallbackFaces)
            if (entry.second) FT_Done_Face(entry.second);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // The face that draws c: the font's own when it has the character, else the face fontconfig finds
    // for it (the font's own when none has it, which then draws its missing-glyph shape).
    FT_Face FaceFor(char32_t c) {
        if (FT_Get_Char_Index(face, c) != 0) return face;
        // Line breaks, tabs and other control characters are never looked for elsewhere.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return face;
        if (auto found = faceFor.find(c); found != faceFor.end()) return found->second;
        FT_Face chosen = face;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, c);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                const std::string path = reinterpret_cast<const char*>(file);
                auto [it, added] = fallbackFaces.emplace(path + "#" + std::to_string(index), nullptr);
                if (added && FT_New_Face(library, path.c_str(), index, &it->second) == 0) {
                    FT_Select_Charmap(it->second, FT_ENCODING_UNICODE);
                    if (!FT_IS_SCALABLE(it->second) || FT_Set_Char_Size(it->second, 0, charSize, 72, 72) != 0) {
                        FT_Done_Face(it->second);
                        it->second = nullptr;
                    }
                } else if (added) {
                    it->second = nullptr;
                }
                if (it->second && FT_Get_Char_Index(it->second, c) != 0) chosen = it->second;
            }
            FcPatternDestroy(match);
        }
        FcCharSetDestroy(chars);
        FcPatternDestroy(pattern);
        faceFor.emplace(c, chosen);
        return chosen;
    }
};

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
    if (FT_New_Face(font->impl->library, font->match.file.c_str(), font->match.index, &font->impl->face) != 0) {
        return fail("cannot open font file " + font->match.file);
    }
    FT_Face face = font->impl->face;
    if (!FT_IS_SCALABLE(face)) return fail("font " + font->match.file + " is not scalable");
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    // Cell height = ascent + descent of the Windows metrics where the face has them.
    double cellUnits = double(face->ascender - face->descender);
    double ascentUnits = face->ascender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF &&
                                                                                 os2->usWinAscent + os2->usWinDescent > 0) {
        cellUnits = double(os2->usWinAscent) + os2->usWinDescent;
        ascentUnits = os2->usWinAscent;
    }
    if (cellUnits <= 0) cellUnits = face->units_per_EM;
    int height = desc.height == 0 ? 16 : desc.height;
    height = std::clamp(height, -2048, 2048);
    const double em = height > 0 ? height * face->units_per_EM / cellUnits : -height;
    font->impl->charSize = FT_F26Dot6(std::lround(em * 64));
    font->impl->family = FontFamilyFor(desc.faceName);
    if (FT_Set_Char_Size(face, 0, font->impl->charSize, 72, 72) != 0) {
        return fail("cannot size font " + font->match.file);
    }
    const double scale = em / face->units_per_EM;
    if (height > 0) {
        font->ascent = int(std::lround(ascentUnits * scale));
        font->descent = height - font->ascent;
    } else {
        font->ascent = int(std::lround(ascentUnits * scale));
        font->descent = int(std::lround((cellUnits - ascentUnits) * scale));
    }
    font->emboldened = desc.weight >= 600 && font->match.fcWeight < FC_WEIGHT_DEMIBOLD;
    font->slanted = desc.italic && font->match.fcSlant == FC_SLANT_ROMAN;
    return font;
}

FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::HasGlyph(char32_t c) const { return FT_Get_Char_Index(impl->face, c) != 0; }

bool FontRasterizer::CanDraw(char32_t c) const { return FT_Get_Char_Index(impl->FaceFor(c), c) != 0; }

int FontRasterizer::Advance(char32_t c) const {
    FT_Face face = impl->FaceFor(c);
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
    int advance = int((face->glyph->advance.x + 32) >> 6);
    if (emboldened) advance += std::max(1, int(std::lround(face->size->metrics.x_ppem / 24.0)));
    return advance;
}

GlyphBitmap FontRasterizer::Render(char32_t c) const {
    GlyphBitmap glyph;
    FT_Face face = impl->FaceFor(c);
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return glyph;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = int((slot->advance.x + 32) >> 6);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (emboldened) {
            const int extra = std::max(1, int(std::lround(face->size->metrics.x_ppem / 24.0)));
            FT_Outline_Embolden(&slot->outline, extra * 64);
            glyph.advance += extra;
        }
        if (slanted) {
            const FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.coverage.resize(size_t(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; ++y) {
        const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                value = row[x];
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            }
            glyph.coverage[size_t(y) * glyph.width + x] = value;
        }
    }
    return glyph;
}

}  // namespace gk
