#pragma once
// Text: script and direction detection, font choice through fontconfig, shaping with
// SDL2_ttf + HarfBuzz into coverage bitmaps, and the LRU cache the renderer keeps its text
// textures in. No GL here: the renderer uploads the bitmaps.
//
// Supports: Latin (with diacritics), Greek and Cyrillic through Noto Sans / DejaVu Sans;
// Arabic (joined letters, right-to-left) through Noto Sans Arabic / Noto Naskh Arabic;
// Hebrew; Japanese (kana and kanji) through Noto Sans CJK JP. Mixed strings are split into
// runs of one script and direction, each shaped with its own font, and the runs are put in
// visual order by the Unicode bidirectional algorithm (FriBidi). Explicit '\n' line
// breaks, and wrapping at a width on request (at spaces, between Japanese characters).
//
// Sections: 1. script detection · 2. runs and visual order · 3. fonts · 4. rasteriser ·
// 5. LRU cache.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/desktop/frame_description.h"

struct _TTF_Font;

namespace mr {
class Log;
}

namespace mr::desktop {

// ---- 1. Script detection --------------------------------------------------------------

/// Writing system of a character, as far as font choice and shaping care.
enum class Script { common, latin, arabic, hebrew, japanese };

/// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decode_utf8(std::string_view text);
/// Encodes code points as UTF-8.
std::string encode_utf8(std::u32string_view text);
/// Script of one code point (digits, spaces and punctuation are Script::common).
Script script_of(char32_t c);
/// ISO 15924 tag HarfBuzz shapes a script with ("Arab", "Latn", ...).
const char* script_tag(Script script);
/// True when text of that direction setting reads right to left: forced, or (automatic)
/// when its first strong letter is Arabic or Hebrew.
bool is_right_to_left(std::u32string_view text, TextDirection direction);

// ---- 2. Runs and visual order ---------------------------------------------------------

/// A piece of one line in one script and one direction.
struct TextRun {
    std::u32string text;             ///< code points in logical order
    Script script = Script::common;  ///< script that picks the font and shaping
    bool right_to_left = false;      ///< shaped right to left
};

/// Splits one line (no '\n') into runs and returns them in visual order, left to right.
std::vector<TextRun> visual_runs(std::u32string_view line, bool right_to_left_paragraph);

// ---- 3. Fonts -------------------------------------------------------------------------

/// A font file (and face index for collections).
struct FontFace {
    std::string file;    ///< path of the font file
    int index = 0;       ///< face within a .ttc collection
    std::string family;  ///< family name as fontconfig reports it

    bool operator==(const FontFace&) const = default;
};

/// Finds fonts through fontconfig and keeps the most recently used ones open per pixel
/// size (at most kMaxOpenFonts: every window height rasterises at new sizes).
class FontLibrary {
public:
    /// Open (face, pixel size) pairs kept at most; the least recently used is closed.
    static constexpr std::size_t kMaxOpenFonts = 32;

    /// Loads the fontconfig configuration; `log` (may be null) gets one line per problem.
    explicit FontLibrary(Log* log);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// Preferred faces for a script, best first (Noto, then DejaVu, then any fontconfig
    /// offers for the script's language).
    const std::vector<FontFace>& faces_for(Script script, bool bold);
    /// Face that provides every visible character of `text`: the first of the script's
    /// faces that does, else any other preferred face that does, else the one covering most.
    /// Empty file when no font at all could be opened.
    FontFace face_covering(std::u32string_view text, Script script, bool bold, int pixel_size);
    /// The face opened at a pixel size, cached; nullptr when it cannot be opened (tried
    /// again on the next call). The font stays valid until the next open().
    _TTF_Font* open(const FontFace& face, int pixel_size);
    /// Number of fonts open now.
    std::size_t open_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- 4. Rasteriser --------------------------------------------------------------------

/// A shaped text block as 8-bit coverage, rows top to bottom.
struct TextBitmap {
    int width = 0;                       ///< pixels
    int height = 0;                      ///< pixels
    std::vector<std::uint8_t> coverage;  ///< width * height, 0 = no ink, 255 = full ink
    int lines = 0;                       ///< lines drawn (after wrapping)
    /// Visible characters that no font had, drawn as the missing-glyph box.
    int missing_glyphs = 0;
};

/// Where a bitmap has ink: the smallest rectangle of non-zero coverage (pixels, from the
/// bitmap's top-left); all zero for a bitmap without ink.
struct InkBox {
    int x = 0, y = 0, width = 0, height = 0;
};
/// The ink box of `bitmap`.
InkBox ink_box(const TextBitmap& bitmap);

/// Positions in `line` before which a line may break: after a space, and between two
/// Japanese characters unless the second is closing punctuation or a small kana.
std::vector<std::size_t> break_opportunities(std::u32string_view line);

/// Shapes and rasterises text with SDL2_ttf (HarfBuzz), choosing fonts per run.
class TextRasteriser {
public:
    /// Initialises SDL2_ttf (reference counted) and fontconfig.
    explicit TextRasteriser(Log* log);
    ~TextRasteriser();
    TextRasteriser(const TextRasteriser&) = delete;
    TextRasteriser& operator=(const TextRasteriser&) = delete;

    /// Shapes `text` at `pixel_size` (font em size in pixels); lines stacked at the fonts'
    /// line spacing and aligned left, centre or right within the widest line.
    /// With `max_width` > 0 a line wider than that many pixels breaks at the last break
    /// opportunity that fits (a word longer than the width stays whole); the paragraph's
    /// direction comes from the whole text, each line is ordered on its own.
    TextBitmap render(std::string_view text, int pixel_size, TextDirection direction, bool bold,
                      HorizontalAlign align = HorizontalAlign::center, int max_width = 0);
    /// Advance width in pixels of one line (no '\n') as render() would draw it.
    int measure_line(std::u32string_view line, bool right_to_left, bool bold, int pixel_size);
    /// Draws every string right to left, whatever its letters (for testing layouts).
    void set_force_right_to_left(bool force) { force_rtl_ = force; }
    /// Whether right-to-left is being forced.
    bool force_right_to_left() const { return force_rtl_; }
    /// False when SDL2_ttf was built without HarfBuzz (no joining, no right-to-left).
    bool has_shaping() const { return has_shaping_; }
    /// Number of render() calls so far (the renderer's cache keeps this flat across frames).
    std::uint64_t render_count() const { return render_count_; }
    /// The font library in use.
    FontLibrary& fonts() { return *fonts_; }

private:
    Log* log_;
    bool ttf_ready_ = false;
    bool has_shaping_ = false;
    bool force_rtl_ = false;
    std::uint64_t render_count_ = 0;
    std::unique_ptr<FontLibrary> fonts_;
};

// ---- 5. LRU cache ---------------------------------------------------------------------

/// What identifies a rasterised text block.
struct TextKey {
    std::string text;                                 ///< UTF-8
    int pixel_size = 0;                               ///< em size in pixels
    bool right_to_left = false;                       ///< resolved paragraph direction
    bool bold = false;                                ///< bold face
    HorizontalAlign align = HorizontalAlign::center;  ///< line alignment inside the block
    int max_width = 0;                                ///< wrap width in pixels, 0 for none

    bool operator==(const TextKey&) const = default;
};

/// Hash of a TextKey.
struct TextKeyHash {
    std::size_t operator()(const TextKey& key) const;
};

/// Least-recently-used cache bounded by a byte budget; evicted values go to a callback
/// (the renderer deletes their textures there).
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LruCache {
public:
    /// Cache holding at most `budget_bytes` (an entry larger than that is still kept alone).
    explicit LruCache(std::size_t budget_bytes, std::function<void(Value&)> on_evict = {})
        : budget_(budget_bytes), on_evict_(std::move(on_evict)) {}
    ~LruCache() { clear(); }
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    /// The value for `key`, marked most recently used; nullptr when absent.
    Value* find(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->value;
    }
    /// Stores a value of `bytes` size, evicting the least recently used to fit.
    Value& insert(const Key& key, Value value, std::size_t bytes) {
        if (auto it = index_.find(key); it != index_.end()) erase(it->second);
        entries_.push_front(Entry{key, std::move(value), bytes});
        index_.emplace(key, entries_.begin());
        used_ += bytes;
        while (used_ > budget_ && entries_.size() > 1) erase(std::prev(entries_.end()));
        return entries_.front().value;
    }
    /// Evicts everything.
    void clear() {
        while (!entries_.empty()) erase(std::prev(entries_.end()));
    }
    /// Number of entries.
    std::size_t size() const { return entries_.size(); }
    /// Bytes in use.
    std::size_t bytes() const { return used_; }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t bytes;
    };
    using Iterator = typename std::list<Entry>::iterator;

    void erase(Iterator it) {
        if (on_evict_) on_evict_(it->value);
        used_ -= it->bytes;
        index_.erase(it->key);
        entries_.erase(it);
    }

    std::size_t budget_;
    std::size_t used_ = 0;
    std::function<void(Value&)> on_evict_;
    std::list<Entry> entries_;
    std::unordered_map<Key, Iterator, Hash> index_;
};

}  // namespace mr::desktop
