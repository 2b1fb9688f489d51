/*
 * Turns UTF-8 text into a coverage bitmap. TextRasteriser::render decodes the bytes, wraps each
 * paragraph in reading order, then splits every finished line into runs of one script and one
 * direction, picks a font face for each run, shapes it through SDL_ttf and lays the run images
 * side by side on a common baseline. FontLibrary supplies the faces from fontconfig and keeps a
 * bounded list of open fonts, so a TTF_Font pointer holds only until a later open() pushes it out.
 * Those fonts also carry script and direction as shared state, which is set again before a run is
 * measured or drawn.
 */
#include "app/desktop/text.h"

// Sections: UTF-8 · scripts · runs (bidirectional ordering by FriBidi) · fontconfig ·
// rasteriser · key hash.

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>

#include <algorithm>
#include <array>
#include <list>
#include <map>
#include <optional>
#include <set>

#include "platform/log.h"

namespace mr::desktop {

// ---- UTF-8 ------------------------------------------------------------------------------

std::u32string decode_utf8(std::string_view text) {
    // Each pass either consumes one whole valid sequence or turns one byte into U+FFFD and moves
    // on by one, so bad input never stops the loop or swallows the text after it. The bytes E2 82
    // AC build 0x2, then 0x82, then 0x20AC. There are never more code points than bytes, so the
    // reserve is enough.
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // Stays 0 for a stray continuation byte or a lead byte of F8 and above, which the check
        // below then rejects.
        int length = 0;
        char32_t c = 0;
        if (b0 < 0x80) {
            c = b0;
            length = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            c = b0 & 0x1F;
            length = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            c = b0 & 0x0F;
            length = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            c = b0 & 0x07;
            length = 4;
        }
        // The whole sequence must lie inside the text before its continuation bytes are read; a
        // sequence cut off at the end is malformed from its first byte.
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (b & 0x3F);
        }
        // Overlong forms and surrogates are as malformed as a bad lead byte.
        static constexpr std::array<char32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
        // The smallest value that needs this many bytes. C0 80 decodes to 0, below the 0x80 a
        // two-byte form must reach, so it gives two U+FFFD: one for C0, one for the 80 left
        // behind.
        if (ok && length > 1 && c < kMinimum[static_cast<std::size_t>(length)]) ok = false;
        if (ok && ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) ok = false;
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped. If a sequence breaks off because a new character
            // starts, that character is still decoded: E2 41 gives U+FFFD and then A.
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// The inverse of decode_utf8 for the values that one yields. It does not check for surrogates or
// values above 0x10FFFF itself, so callers should pass code points that came from decoding. U+20AC
// takes the three-byte branch: E0|2, 80|02, 80|2C, which is E2 82 AC.
std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// ---- scripts ----------------------------------------------------------------------------

namespace {

// Both ends belong to the range.
bool in(char32_t c, char32_t lo, char32_t hi) {
    return c >= lo && c <= hi;
}

bool is_arabic_digit(char32_t c) {
    return in(c, 0x0660, 0x0669) || in(c, 0x06F0, 0x06F9);
}

bool is_digit(char32_t c) {
    return in(c, U'0', U'9') || is_arabic_digit(c);
}

}  // namespace

Script script_of(char32_t c) {
    // Digits come first because the Arabic ones lie inside the 0x0600 block tested next. As common
    // characters they take the script of the letters around them instead of starting a run in a
    // script of their own.
    if (is_digit(c)) return Script::common;
    if (in(c, 0x0600, 0x06FF) || in(c, 0x0750, 0x077F) || in(c, 0x08A0, 0x08FF) ||
        in(c, 0xFB50, 0xFDFF) || in(c, 0xFE70, 0xFEFF)) {
        // Arabic punctuation (comma, semicolon, question mark) shapes with the Arabic font.
        return Script::arabic;
    }
    // The second range holds the Hebrew presentation forms, which sit just below the Arabic ones
    // at 0xFB50.
    if (in(c, 0x0590, 0x05FF) || in(c, 0xFB1D, 0xFB4F)) return Script::hebrew;
    if (in(c, 0x3000, 0x30FF) || in(c, 0x31F0, 0x31FF) || in(c, 0x3400, 0x4DBF) ||
        in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) || in(c, 0xFF00, 0xFFEF)) {
        return Script::japanese;
    }
    // Must stay ahead of the common test below, which takes everything under 0x00C0 and would
    // otherwise claim the ASCII letters and the three single characters listed here. Greek and
    // Cyrillic count as latin too, so they start from the same fonts.
    if (in(c, U'A', U'Z') || in(c, U'a', U'z') || in(c, 0x00C0, 0x024F) || in(c, 0x0370, 0x052F) ||
        in(c, 0x1E00, 0x1FFF) || c == 0x00AA || c == 0x00B5 || c == 0x00BA) {
        return Script::latin;
    }
    // Spaces, ASCII punctuation, general punctuation, symbols and the replacement character have
    // no script of their own; visual_runs gives them their neighbour's.
    if (c < 0x00C0 || in(c, 0x2000, 0x2BFF) || c == 0xFFFD) return Script::common;
    return Script::latin;  // other letters: Noto Sans first, fallbacks after
}

const char* script_tag(Script script) {
    switch (script) {
        case Script::arabic:
            return "Arab";
        case Script::hebrew:
            return "Hebr";
        case Script::japanese:
            return "Hani";
        case Script::latin:
        case Script::common:
            break;
    }
    // Common text reaches this too: a line with no letters at all keeps Script::common and is
    // shaped as Latin.
    return "Latn";
}

namespace {

// FriBidi works on UTF-32 code points of its own type.
std::vector<FriBidiChar> to_fribidi(std::u32string_view text) {
    return std::vector<FriBidiChar>(text.begin(), text.end());
}

}  // namespace

bool is_right_to_left(std::u32string_view text, TextDirection direction) {
    // An explicit direction wins without looking at the text; only the remaining case is decided
    // by content.
    if (direction == TextDirection::right_to_left) return true;
    if (direction == TextDirection::left_to_right) return false;
    if (text.empty()) return false;
    // The first strong letter decides (rule P2 of the bidirectional algorithm).
    const std::vector<FriBidiChar> chars = to_fribidi(text);
    std::vector<FriBidiCharType> types(chars.size());
    fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(chars.size()), types.data());
    // Text with no strong letter, such as digits and punctuation alone, gets a neutral answer from
    // FriBidi and so counts as left to right.
    return fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size())) ==
           FRIBIDI_PAR_RTL;
}

// ---- runs -------------------------------------------------------------------------------

std::vector<TextRun> visual_runs(std::u32string_view line, bool rtl_paragraph) {
    const std::size_t n = line.size();
    if (n == 0) return {};
    // Embedding levels by the Unicode bidirectional algorithm (even: left to right, odd:
    // right to left), brackets paired, trailing white space at the paragraph's level.
    const std::vector<FriBidiChar> chars = to_fribidi(line);
    const auto length = static_cast<FriBidiStrIndex>(n);
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    fribidi_get_bidi_types(chars.data(), length, types.data());
    fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
    FriBidiParType base_dir = rtl_paragraph ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // The fallback if either FriBidi call fails (both return 0 then): every character keeps the
    // paragraph's own level, so the line is still drawn, just without mixed directions.
    std::vector<int> level(n, rtl_paragraph ? 1 : 0);
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base_dir,
                                            levels.data()) != 0 &&
        fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, base_dir,
                             levels.data(), nullptr, nullptr) != 0) {
        for (std::size_t i = 0; i < n; ++i) level[i] = levels[i];
    }

    // Script per character: neutrals and digits join the script of the letters before
    // them (else after), so a space between two Arabic words stays in the Arabic run.
    std::vector<Script> script(n);
    for (std::size_t i = 0; i < n; ++i) script[i] = script_of(line[i]);
    // Forward pass: each common character takes the script of the last letter before it. Those
    // ahead of the first letter stay common, since nothing has been carried yet.
    Script carry = Script::common;
    for (std::size_t i = 0; i < n; ++i) {
        if (script[i] == Script::common) {
            script[i] = carry;
        } else {
            carry = script[i];
        }
    }
    // Backward pass for what is left, the common characters ahead of the first letter. In "12 "
    // followed by Hebrew, the digits and the space become Hebrew here. A line without letters
    // stays common throughout.
    carry = Script::common;
    for (std::size_t i = n; i-- > 0;) {
        if (script[i] == Script::common) {
            script[i] = carry;
        } else {
            carry = script[i];
        }
    }

    // A run together with its embedding level, which the reordering below needs and the caller
    // does not.
    struct Piece {
        TextRun run;
        int level;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < n; ++i) {
        // Digits inside a right-to-left run are their own left-to-right run.
        if (pieces.empty() || pieces.back().level != level[i] ||
            pieces.back().run.script != script[i]) {
            // An odd level reads right to left. In a right-to-left paragraph, Arabic letters have
            // level 1 and a number among them level 2, so the number starts a new piece even
            // though its script is the same.
            pieces.push_back({TextRun{{}, script[i], (level[i] % 2) == 1}, level[i]});
        }
        // Characters stay in reading order inside a run. Only whole runs are moved below; the
        // letters of a right-to-left run are turned round by the shaper, from the direction
        // prepare_font sets.
        pieces.back().run.text.push_back(line[i]);
    }
    // Reverse every maximal sequence at or above each level, highest level first.
    int max_level = 0;
    // A mark for "no odd level", higher than any real level. The loop's lower bound then becomes
    // max_level + 1 and nothing is reversed.
    int min_odd = 99;
    for (const Piece& p : pieces) {
        max_level = std::max(max_level, p.level);
        if (p.level % 2 == 1) min_odd = std::min(min_odd, p.level);
    }
    // Levels 0, 1, 2, 1 for "ab", X, "12", Y: at level 2 only "12" is reversed, which changes
    // nothing; at level 1 the stretch X, "12", Y turns into Y, "12", X. The result from left to
    // right is "ab", Y, "12", X.
    for (int lv = max_level; lv >= std::min(min_odd, max_level + 1) && lv >= 1; --lv) {
        for (std::size_t i = 0; i < pieces.size();) {
            if (pieces[i].level < lv) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < pieces.size() && pieces[j].level >= lv) ++j;
            std::reverse(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                         pieces.begin() + static_cast<std::ptrdiff_t>(j));
            // Everything from i to j has been handled for this level, and the piece at j is below
            // it or past the end.
            i = j;
        }
    }
    std::vector<TextRun> out;
    out.reserve(pieces.size());
    for (Piece& p : pieces) out.push_back(std::move(p.run));
    return out;
}

// ---- line breaks and ink ----------------------------------------------------------------

namespace {

// Goes by script_of, so ideographic punctuation and full-width forms count as well as kana and
// kanji. The two tables below take back the breaks those would wrongly allow.
bool is_japanese_letter(char32_t c) {
    return script_of(c) == Script::japanese;
}

// Characters a Japanese line must not begin with.
bool no_break_before(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"、。，．・：；？！ー」』）〕］｝〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々ゝゞヽ"
        U"ヾ";
    return kClosing.find(c) != std::u32string_view::npos;
}

// Characters a Japanese line must not end with.
bool no_break_after(char32_t c) {
    static constexpr std::u32string_view kOpening = U"「『（〔［｛〈《";
    return kOpening.find(c) != std::u32string_view::npos;
}

}  // namespace

// Each result is the index of the first character of a possible next line, in rising order and
// never 0 or line.size(). render relies on that: it uses 0 for "nothing fits yet" and adds the end
// of the paragraph itself.
std::vector<std::size_t> break_opportunities(std::u32string_view line) {
    std::vector<std::size_t> out;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char32_t before = line[i - 1];
        const char32_t here = line[i];
        // Breaks after the last of several spaces, so the spaces stay with the line before and can
        // be trimmed there: "ab  cd" gives 4 only.
        if (before == U' ' && here != U' ') {
            out.push_back(i);
        } else if ((is_japanese_letter(before) || is_japanese_letter(here)) && before != U' ' &&
                   here != U' ' && !no_break_before(here) && !no_break_after(before)) {
            out.push_back(i);
        }
    }
    return out;
}

InkBox ink_box(const TextBitmap& b) {
    // Starts inside out, so the first covered pixel sets all four edges. If there is none, x1
    // stays -1 and an empty box is returned.
    int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (b.coverage[static_cast<std::size_t>(y) * b.width + x] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // The edges are inclusive, hence the + 1: covered columns 3 to 7 make a width of 5.
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// ---- fontconfig -------------------------------------------------------------------------

struct FontLibrary::Impl {
    Log* log = nullptr;
    FcConfig* config = nullptr;
    // Filled by faces_for and never cleared. Map nodes do not move, so the references it hands out
    // stay good while other scripts are added.
    std::map<std::pair<int, bool>, std::vector<FontFace>> faces;  // (script, bold)
    // Open fonts by (file#index, size), most recently used first.
    using OpenKey = std::pair<std::string, int>;
    std::list<std::pair<OpenKey, TTF_Font*>> open;
    // Finds the list node for a key. Moving a node to the front leaves its iterator valid, so a
    // hit needs no change here.
    std::map<OpenKey, decltype(open)::iterator> open_index;
    std::set<std::string> failed;  // logged once each

    ~Impl() {
        for (auto& [key, font] : open) TTF_CloseFont(font);
        if (config) FcConfigDestroy(config);
    }

    // Best match fontconfig offers for a family (or a language), if it opens as a file.
    std::optional<FontFace> match(const char* family, const char* lang, bool bold) {
        if (!config) return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        if (family)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        if (lang) {
            FcLangSet* langs = FcLangSetCreate();
            FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
            FcPatternAddLangSet(pattern, FC_LANG, langs);
            FcLangSetDestroy(langs);
        }
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // Both substitutions have to run before FcFontMatch: the first applies the user's
        // configuration, the second fills in the properties still unset.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!found) return std::nullopt;
        std::optional<FontFace> face;
        FcChar8* file = nullptr;
        FcChar8* got_family = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            FcPatternGetString(found, FC_FAMILY, 0, &got_family);
            // The strings belong to the found pattern, so they are copied into the face before
            // that pattern is destroyed.
            face = FontFace{reinterpret_cast<const char*>(file), index,
                            got_family ? reinterpret_cast<const char*>(got_family) : ""};
        }
        FcPatternDestroy(found);
        // fontconfig always answers something; a family we asked for by name counts only
        // when it is really that family (else the generic fallbacks below decide).
        if (face && family && face->family.rfind(family, 0) != 0) return std::nullopt;
        return face;
    }
};

FontLibrary::FontLibrary(Log* log) : impl_(std::make_unique<Impl>()) {
    impl_->log = log;
    impl_->config = FcInitLoadConfigAndFonts();
    // With no configuration match() finds nothing, every script ends up without faces, and render
    // counts the letters as missing instead of failing.
    if (!impl_->config && log) log->error("text: fontconfig could not load its configuration");
}

FontLibrary::~FontLibrary() = default;

const std::vector<FontFace>& FontLibrary::faces_for(Script script, bool bold) {
    const auto key = std::make_pair(static_cast<int>(script), bold);
    if (auto it = impl_->faces.find(key); it != impl_->faces.end()) return it->second;
    struct Want {
        const char* family;
        const char* lang;
    };
    // In order of preference: named families first, then whatever fontconfig offers for the
    // language, which is accepted under any family name.
    std::vector<Want> wants;
    switch (script) {
        case Script::arabic:
            wants = {{"Noto Sans Arabic", nullptr},
                     {"Noto Naskh Arabic", nullptr},
                     {"Noto Kufi Arabic", nullptr},
                     {"DejaVu Sans", nullptr},
                     {nullptr, "ar"}};
            break;
        case Script::hebrew:
            wants = {{"Noto Sans Hebrew", nullptr}, {"DejaVu Sans", nullptr}, {nullptr, "he"}};
            break;
        case Script::japanese:
            wants = {{"Noto Sans CJK JP", nullptr},
                     {"Noto Sans JP", nullptr},
                     {"Noto Serif CJK JP", nullptr},
                     {nullptr, "ja"}};
            break;
        case Script::latin:
        case Script::common:
            wants = {{"Noto Sans", nullptr}, {"DejaVu Sans", nullptr}, {nullptr, "en"}};
            break;
    }
    std::vector<FontFace> faces;
    for (const Want& w : wants) {
        if (auto face = impl_->match(w.family, w.lang, bold)) {
            // Different wishes can lead to the same face, for example when the language's default
            // is also one of the named families. It is kept once, at its earliest place.
            if (std::find(faces.begin(), faces.end(), *face) == faces.end()) faces.push_back(*face);
        }
    }
    if (faces.empty() && impl_->log) {
        impl_->log->errorf("text: no font found for script {}", script_tag(script));
    }
    // An empty list is stored as well, so the search and its error message happen once for each
    // script and weight.
    return impl_->faces.emplace(key, std::move(faces)).first->second;
}

// The pointer belongs to the library and may be closed by a later open() of another font. Use it
// before opening the next, or ask again: a repeated call is only a map lookup.
TTF_Font* FontLibrary::open(const FontFace& face, int pixel_size) {
    Impl& m = *impl_;
    auto key = std::make_pair(face.file + "#" + std::to_string(face.index), pixel_size);
    if (auto it = m.open_index.find(key); it != m.open_index.end()) {
        // A hit moves the font to the front, so the back of the list is always the one unused for
        // longest.
        m.open.splice(m.open.begin(), m.open, it->second);
        return it->second->second;
    }
    TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), pixel_size, face.index);
    if (!font) {
        // Not remembered: running out of file descriptors, say, passes, and the next
        // call tries again. Logged once per file all the same.
        if (m.failed.insert(key.first).second && m.log) {
            m.log->errorf("text: cannot open font {}: {}", face.file, TTF_GetError());
        }
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    m.open.emplace_front(key, font);
    m.open_index.emplace(std::move(key), m.open.begin());
    while (m.open.size() > kMaxOpenFonts) {
        TTF_CloseFont(m.open.back().second);
        // The index entry goes before the list node, because the key passed to erase is stored in
        // that node.
        m.open_index.erase(m.open.back().first);
        m.open.pop_back();
    }
    return font;
}

std::size_t FontLibrary::open_count() const {
    return impl_->open.size();
}

FontFace FontLibrary::face_covering(std::u32string_view text, Script script, bool bold,
                                    int pixel_size) {
    // A copy, since fallbacks are appended to it and the cached list must stay as it is. Faces of
    // the run's own script keep their place at the front.
    std::vector<FontFace> candidates = faces_for(script, bold);
    for (Script other : {Script::latin, Script::arabic, Script::japanese, Script::hebrew}) {
        for (const FontFace& f : faces_for(other, bold)) {
            if (std::find(candidates.begin(), candidates.end(), f) == candidates.end())
                candidates.push_back(f);
        }
    }
    FontFace best;
    // Any face that opens beats this, so the result is empty only when no candidate could be
    // opened. Callers test for that with file.empty().
    std::size_t best_missing = SIZE_MAX;
    for (const FontFace& face : candidates) {
        TTF_Font* font = open(face, pixel_size);
        if (!font) continue;
        std::size_t missing = 0;
        for (char32_t c : text) {
            // The same characters as in invisible(): they need no visible glyph, so a font is not
            // marked down for lacking them.
            if (c <= U' ' || c == 0x00A0 || c == 0x200C || c == 0x200D) continue;
            if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) ++missing;
        }
        // Strictly fewer, so a tie goes to the earlier candidate. With 2, 2 and 1 letters missing
        // the third face wins; a face with none missing ends the search.
        if (missing < best_missing) {
            best = face;
            best_missing = missing;
            if (missing == 0) break;
        }
    }
    return best;
}

// ---- rasteriser -------------------------------------------------------------------------

TextRasteriser::TextRasteriser(Log* log) : log_(log) {
    if (TTF_Init() != 0) {
        if (log_) log_->errorf("text: SDL_ttf failed to start: {}", TTF_GetError());
    } else {
        ttf_ready_ = true;
    }
    // Created even when SDL_ttf failed, but no font is opened then: measure_line returns 0 and
    // render an empty bitmap.
    fonts_ = std::make_unique<FontLibrary>(log);
    if (!ttf_ready_) return;
    // SDL_ttf built without HarfBuzz refuses script and direction settings.
    const auto& latin = fonts_->faces_for(Script::latin, false);
    TTF_Font* probe = latin.empty() ? nullptr : fonts_->open(latin.front(), 16);
    has_shaping_ = probe && TTF_SetFontScriptName(probe, "Latn") == 0;
    if (probe && !has_shaping_ && log_) {
        log_->error("text: SDL_ttf has no HarfBuzz shaping; Arabic will not join");
    }
}

TextRasteriser::~TextRasteriser() {
    fonts_.reset();  // closes fonts before SDL_ttf shuts down
    // Paired with the TTF_Init in the constructor, so it is skipped if that one failed.
    if (ttf_ready_) TTF_Quit();
}

namespace {

// Shaping state lives in the font, which other runs share: set it before every use.
// Without HarfBuzz both calls fail and the run is drawn unshaped (has_shaping() tells).
void prepare_font(TTF_Font* font, const TextRun& run) {
    TTF_SetFontScriptName(font, script_tag(run.script));
    TTF_SetFontDirection(font, run.right_to_left ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

bool invisible(char32_t c) {
    // Zero-width joiner and non-joiner (0x200D, 0x200C) steer how letters connect but show nothing
    // themselves, so a font without them has no missing letter.
    return c <= U' ' || c == 0x00A0 || c == 0x200C || c == 0x200D;
}

}  // namespace

namespace {

// One shaped run: its coverage, width and where its baseline sits.
struct RunImage {
    int width = 0;
    int height = 0;
    int ascent = 0;  // pixels from the image top to the baseline
    int line_skip = 0;
    std::vector<std::uint8_t> coverage;
};

RunImage shape_run(TTF_Font* font, const TextRun& run) {
    RunImage image;
    image.ascent = TTF_FontAscent(font);
    image.line_skip = TTF_FontLineSkip(font);
    image.height = TTF_FontHeight(font);
    prepare_font(font, run);
    const std::string utf8 = encode_utf8(run.text);
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) {
        // Only spaces, or nothing drawable: keep the advance so layout stays right.
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) == 0) image.width = w;
        image.coverage.assign(static_cast<std::size_t>(image.width) * image.height, 0);
        return image;
    }
    // Fixes the pixel layout, so that the top eight bits read below are the alpha channel.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    // The width is still 0 here, which agrees with the empty coverage: render copies no pixels
    // from this image.
    if (!surface) return image;
    // Glyphs taller than the font's ascent grow the surface at its top.
    image.ascent += std::max(0, surface->h - image.height);
    image.width = surface->w;
    image.height = surface->h;
    image.coverage.resize(static_cast<std::size_t>(image.width) * image.height);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows are found by pitch, in bytes, because a surface may pad them beyond the width.
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            image.coverage[static_cast<std::size_t>(y) * image.width + x] =
                static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return image;
}

}  // namespace

int TextRasteriser::measure_line(std::u32string_view line, bool right_to_left, bool bold,
                                 int pixel_size) {
    if (!ttf_ready_ || pixel_size <= 0) return 0;
    pixel_size = std::min(pixel_size, 1000);
    int width = 0;
    // Goes through the same run splitting and face choice as render. A run without a font adds no
    // width, as it is not drawn either.
    for (const TextRun& run : visual_runs(line, right_to_left)) {
        const FontFace face = fonts_->face_covering(run.text, run.script, bold, pixel_size);
        TTF_Font* font = face.file.empty() ? nullptr : fonts_->open(face, pixel_size);
        if (!font) continue;
        prepare_font(font, run);
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(font, encode_utf8(run.text).c_str(), &w, &h) == 0) width += w;
    }
    return width;
}

TextBitmap TextRasteriser::render(std::string_view text, int pixel_size, TextDirection direction,
                                  bool bold, HorizontalAlign align, int max_width) {
    // Counts every call, including those that return early.
    ++render_count_;
    TextBitmap out;
    if (!ttf_ready_ || pixel_size <= 0) return out;
    pixel_size = std::min(pixel_size, 1000);
    const std::u32string given = decode_utf8(text);
    // Decided once for the whole text, so all its paragraphs and wrapped lines share one base
    // direction even if a later one starts with a letter of the other.
    const bool rtl = force_rtl_ || is_right_to_left(given, direction);

    // Wrapping: each paragraph is filled greedily up to max_width, breaking only where a
    // line may break; the space a line breaks after is not drawn.
    std::u32string all;
    std::size_t from = 0;
    // The <= lets the empty paragraph after a final newline through: "a\n" gives two lines and
    // empty text gives one.
    while (from <= given.size()) {
        std::size_t to = given.find(U'\n', from);
        if (to == std::u32string::npos) to = given.size();
        const std::u32string_view para(given.data() + from, to - from);
        if (from > 0) all.push_back(U'\n');
        if (max_width <= 0 || measure_line(para, rtl, bold, pixel_size) <= max_width) {
            all.append(para);
        } else {
            std::vector<std::size_t> breaks = break_opportunities(para);
            breaks.push_back(para.size());
            std::size_t line_start = 0;
            std::size_t last_fit = 0;  // end of the longest piece that fits, 0 for none yet
            auto trimmed = [&](std::size_t a, std::size_t b) {
                while (b > a && para[b - 1] == U' ') --b;
                return para.substr(a, b - a);
            };
            // With every character 10 wide and max_width 70, "aaa bbb ccc" has breaks 4, 8 and 11.
            // Up to 4 is 30 and up to 8 is 70 without its last space, so both fit. Up to 11 is
            // 110, so "aaa bbb" is written and "ccc" starts the next line.
            for (std::size_t k = 0; k < breaks.size(); ++k) {
                const std::size_t end = breaks[k];
                // The whole line is measured each time because shaping and run splitting depend on
                // neighbouring letters, so the widths of pieces need not add up. The first piece
                // of a line is taken even when too wide: a long word gets a line of its own and
                // the loop always moves on.
                if (measure_line(trimmed(line_start, end), rtl, bold, pixel_size) <= max_width ||
                    last_fit == 0) {
                    last_fit = end;
                    continue;
                }
                all.append(trimmed(line_start, last_fit));
                all.push_back(U'\n');
                line_start = last_fit;
                last_fit = 0;
                // Cannot go below zero, since the first piece is always accepted. After the reset
                // of last_fit the repeated piece is accepted too, so each is tried at most twice.
                --k;  // the same piece starts the next line
            }
            // The last line is still pending when the loop ends, because a line is written only
            // once the next piece fails to fit.
            all.append(trimmed(line_start, para.size()));
        }
        from = to + 1;
    }

    struct Line {
        std::vector<RunImage> runs;
        int width = 0;
        int ascent = 0;
        int descent = 0;
        int line_skip = 0;
    };
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        const std::u32string_view line_text(all.data() + start, end - start);
        Line line;
        // Reordering comes after wrapping. Done the other way round, a right-to-left paragraph
        // would be cut in screen order and its last words would land on the first line.
        for (const TextRun& run : visual_runs(line_text, rtl)) {
            const FontFace face = fonts_->face_covering(run.text, run.script, bold, pixel_size);
            TTF_Font* font = face.file.empty() ? nullptr : fonts_->open(face, pixel_size);
            // Without a font the run is not drawn at all: every letter of it is missing.
            for (char32_t c : run.text) {
                if (!invisible(c) &&
                    (!font || !TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))))
                    ++out.missing_glyphs;
            }
            if (!font) continue;
            // No other font is opened between open() and here, so the pointer is still good.
            RunImage image = shape_run(font, run);
            line.width += image.width;
            line.ascent = std::max(line.ascent, image.ascent);
            // Ascent and descent take their maxima separately, so a line with mixed fonts has room
            // for the highest and the lowest run around one baseline. Runs of 15 + 5 and 12 + 8
            // need 23 rows, not 20.
            line.descent = std::max(line.descent, image.height - image.ascent);
            line.line_skip = std::max(line.line_skip, image.line_skip);
            line.runs.push_back(std::move(image));
        }
        if (line.runs.empty()) {
            // Empty line: take the height of the Latin font so blank lines keep their space.
            const auto& latin = fonts_->faces_for(Script::latin, bold);
            TTF_Font* font = latin.empty() ? nullptr : fonts_->open(latin.front(), pixel_size);
            line.ascent = font ? TTF_FontAscent(font) : pixel_size;
            // SDL_ttf gives the descent as a negative number. With no font at all and a pixel_size
            // of 20, the line gets 20 above the baseline and 5 below.
            line.descent = font ? -TTF_FontDescent(font) : pixel_size / 4;
            line.line_skip = font ? TTF_FontLineSkip(font) : pixel_size;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }

    int height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // The last line adds only its own extent, without the gap to a next one. Three lines with
        // ascent 15, descent 5 and line skip 24 make 24 + 24 + 20 = 68. The step of `top` further
        // down must use the same formula, or lines would drift out of the bitmap.
        height += (i + 1 < lines.size()) ? std::max(line.line_skip, line.ascent + line.descent)
                                         : line.ascent + line.descent;
        out.width = std::max(out.width, line.width);
    }
    out.height = height;
    out.lines = static_cast<int>(lines.size());
    // Nothing to draw, as with blank text: the coverage stays empty, but height and line count are
    // kept for the caller's layout.
    if (out.width <= 0 || out.height <= 0) {
        out.width = 0;
        return out;
    }
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    int top = 0;
    for (const Line& line : lines) {
        int x = 0;
        // Lines are aligned within the widest line, not within max_width, so the bitmap is no
        // wider than its text.
        if (align == HorizontalAlign::center) x = (out.width - line.width) / 2;
        if (align == HorizontalAlign::right) x = out.width - line.width;
        for (const RunImage& run : line.runs) {
            // Puts the baselines level: in a line with ascent 18, a run with ascent 15 starts 3
            // rows lower.
            const int y0 = top + line.ascent - run.ascent;
            for (int y = 0; y < run.height; ++y) {
                const int ty = y0 + y;
                if (ty < 0 || ty >= out.height) continue;
                for (int rx = 0; rx < run.width; ++rx) {
                    const int tx = x + rx;
                    if (tx < 0 || tx >= out.width) continue;
                    std::uint8_t& dst = out.coverage[static_cast<std::size_t>(ty) * out.width + tx];
                    dst = std::max(dst, run.coverage[static_cast<std::size_t>(y) * run.width + rx]);
                }
            }
            // Runs are already in screen order, so the next one starts where this one ends, in
            // right-to-left text too.
            x += run.width;
        }
        top += std::max(line.line_skip, line.ascent + line.descent);
    }
    return out;
}

// ---- key hash ---------------------------------------------------------------------------

std::size_t TextKeyHash::operator()(const TextKey& key) const {
    std::size_t h = std::hash<std::string>{}(key.text);
    // Shifts of the hash so far go into each step, so the result depends on the order of the
    // fields: the same number as pixel_size or as max_width gives different hashes. Mix in only
    // fields that the key's equality compares, since equal keys must hash alike.
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(key.pixel_size));
    // Three small fields in one word, each in its own bits: right_to_left 1, bold 0 and an align
    // value of 2 give 1 | 0 | 8 = 9.
    mix(static_cast<std::size_t>(key.right_to_left) | (static_cast<std::size_t>(key.bold) << 1) |
        (static_cast<std::size_t>(key.align) << 2));
    mix(static_cast<std::size_t>(key.max_width));
    return h;
}

}  // namespace mr::desktop
