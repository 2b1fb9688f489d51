/*
 * Turns the server's two JSON documents into CommonData and BaseData records and writes such
 * records back as JSON. parse_document first refuses text that is too large, is not JSON or is not
 * an object, and then no record is returned. After that a Reader copies the declared keys, one by
 * one, into a record that already holds its initial values, so a bad key costs only its own field
 * and a log line. The to_json functions use the same key names as the parsers, and the two sets
 * have to be changed together. CreateDefaultServerJSON logs the built-in default records in that
 * same form.
 */
#include "services/server_data.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/json_file.h"
#include "platform/log.h"

namespace mr::game {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// Gives the phrase with its article, because wrong and parse_document place it straight into a
// sentence such as "is a text, not a JSON object". Signed and unsigned numbers share one phrase,
// as the difference is only in how the library stores them.
const char* kind_of(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a flag";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "a whole number";
        case json::value_t::number_float:
            return "a decimal number";
        case json::value_t::string:
            return "a text";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        // Covers the library's binary and discarded kinds, which JSON text has no way to write.
        default:
            return "another kind of value";
    }
}

// Stores `v` in `out` only when it is a whole number that fits 32 bits; otherwise returns false
// and leaves `out` alone.
bool to_int32(const json& v, std::int32_t& out) {
    // Unsigned values go first because the library's is_number_integer is true for them as well.
    // Read as int64, 18446744073709551615 would turn into -1 and pass the range test below; here
    // it is compared unsigned and refused.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    // A number written with a decimal point is refused even when its value is whole: 3.0 is stored
    // as a float, so it is not taken as 3.
    if (!v.is_number_integer()) return false;
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() ||
        i > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(i);
    return true;
}

// Reads the declared keys of one (sub-)record; `path` names it in error lines.
class Reader {
public:
    // `path` is empty for the top level and otherwise ends in a dot, so that wrong can put the key
    // directly behind it.
    Reader(const json& object, Log& log, std::string_view source, std::string path)
        : obj_(object), log_(log), source_(source), path_(std::move(path)) {}

    // As in the other readers, an absent key is passed over silently, while a present one of the
    // wrong kind is logged. JSON null counts as present and wrong.
    void text(const char* key, std::string& out) {
        if (const json* v = find(key)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                wrong(key, *v, "a text");
        }
    }
    // The optional form keeps "not sent" apart from an empty text: an absent key leaves `out` as
    // it was, while "" sets it to an empty string.
    void text(const char* key, std::optional<std::string>& out) {
        if (const json* v = find(key)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                wrong(key, *v, "a text");
        }
    }
    void flag(const char* key, bool& out) {
        if (const json* v = find(key)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                wrong(key, *v, "a flag (true or false)");
        }
    }
    void integer(const char* key, std::int32_t& out) {
        if (const json* v = find(key)) {
            std::int32_t i = 0;
            if (to_int32(*v, i))
                out = i;
            else
                wrong(key, *v, "a whole number within 32 bits");
        }
    }
    // Whole numbers are accepted too, so 30 becomes 30.0f.
    void number(const char* key, float& out) {
        if (const json* v = find(key)) {
            // A value that is no number becomes NaN, so the one test below refuses both wrong
            // kinds and numbers out of range. The limit has to be checked before the cast, since
            // converting a double outside the float range is undefined: 1e39 is refused, not cast.
            const double d = v->is_number() ? v->get<double>() : std::nan("");
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max())
                out = static_cast<float>(d);
            else
                wrong(key, *v, "a number within the range of a float");
        }
    }
    // Only the 32-bit range is checked, not whether the number names an enumerator; code that uses
    // the field has to allow for other values.
    template <typename Enum>
    void enumeration(const char* key, Enum& out) {
        std::int32_t i = static_cast<std::int32_t>(out);
        if (const json* v = find(key)) {
            if (to_int32(*v, i))
                out = static_cast<Enum>(i);
            else
                wrong(key, *v, "a whole number (an enumeration value)");
        }
    }
    // The list is taken whole or not at all: in [3, 7, "x"] the text makes int_list fail, and the
    // field keeps its earlier contents instead of becoming {3, 7}.
    void integers(const char* key, std::vector<std::int32_t>& out) {
        if (const json* v = find(key)) {
            if (auto list = int_list(*v))
                out = std::move(*list);
            else
                wrong(key, *v, "a list of whole numbers within 32 bits");
        }
    }
    // An empty list in the document sets `out` to an empty vector, which differs from the unset
    // state an absent key leaves behind.
    void ads(const char* key, std::optional<std::vector<ADS>>& out) {
        if (const json* v = find(key)) {
            if (auto list = int_list(*v)) {
                std::vector<ADS> ads;
                ads.reserve(list->size());
                for (std::int32_t i : *list) ads.push_back(static_cast<ADS>(i));
                out = std::move(ads);
            } else {
                wrong(key, *v, "a list of whole numbers (ad networks)");
            }
        }
    }
    void texts(const char* key, std::vector<std::string>& out) {
        if (const json* v = find(key)) {
            bool ok = v->is_array();
            // Collected aside and moved into `out` only when every element is a text, so a bad
            // element halfway through can't leave a half-filled field.
            std::vector<std::string> list;
            if (ok) {
                for (const json& e : *v) {
                    if (!e.is_string()) {
                        ok = false;
                        break;
                    }
                    list.push_back(e.get<std::string>());
                }
            }
            if (ok)
                out = std::move(list);
            else
                wrong(key, *v, "a list of texts");
        }
    }
    /// Reads a sub-record with `fn(Reader&)`.
    template <typename Fn>
    void record(const char* key, Fn&& fn) {
        if (const json* v = find(key)) {
            if (v->is_object()) {
                // The path grows with the nesting: "MenuAd." at the first level, then
                // "MenuAd.QuillonAd.", so an error inside names "MenuAd.QuillonAd.PackageName".
                // The inner reader refers to a part of the same document and lives only while `fn`
                // runs.
                Reader inner(*v, log_, source_, path_ + key + ".");
                fn(inner);
            } else {
                wrong(key, *v, "an object");
            }
        }
    }

private:
    // The pointer leads into the document and is not owned; null means the key is absent.
    const json* find(const char* key) const {
        auto it = obj_.find(key);
        return it == obj_.end() ? nullptr : &*it;
    }
    // Stops at the first element that is not a whole number within 32 bits and gives nullopt for
    // the whole list; an empty array gives an empty list.
    static std::optional<std::vector<std::int32_t>> int_list(const json& v) {
        if (!v.is_array()) return std::nullopt;
        std::vector<std::int32_t> list;
        list.reserve(v.size());
        for (const json& e : v) {
            std::int32_t i = 0;
            if (!to_int32(e, i)) return std::nullopt;
            list.push_back(i);
        }
        return list;
    }
    // A text under Coins, for example, is reported as "RatePopUp.Coins" is a text, not a whole
    // number within 32 bits. It only logs; the field stays unchanged because the callers do not
    // assign on this branch.
    void wrong(const char* key, const json& v, const char* expected) {
        log_.errorf("{}: \"{}{}\" is {}, not {}; it keeps its initial value", source_, path_, key,
                    kind_of(v), expected);
    }

    // The object, the log and the characters of the source name are only referred to, so they must
    // outlive the Reader. The path is owned because record builds it from a temporary string.
    const json& obj_;
    Log& log_;
    std::string_view source_;
    std::string path_;
};

std::optional<json> parse_document(std::string_view text, Log& log, std::string_view source,
                                   std::string_view record) {
    // The size is tested before parsing, so an oversized text costs no parsing work; exactly
    // kMaxServerDocumentBytes is still accepted.
    if (text.size() > kMaxServerDocumentBytes) {
        log.errorf(
            "{}: the {} document is {} bytes, more than the {} a document may have; "
            "not read",
            source, record, text.size(), kMaxServerDocumentBytes);
        return std::nullopt;
    }
    std::string error;
    std::optional<json> doc = parse_json(text, error);
    if (!doc) {
        log.errorf("{}: the {} document is not JSON ({})", source, record, error);
        return std::nullopt;
    }
    // A bare list or number is valid JSON too, but the Reader looks values up by key and needs an
    // object.
    if (!doc->is_object()) {
        log.errorf("{}: the {} document is {}, not a JSON object", source, record, kind_of(*doc));
        return std::nullopt;
    }
    return doc;
}

// Writes the networks as their numbers, the form that Reader::ads reads back.
ordered ads_json(const std::vector<ADS>& list) {
    ordered a = ordered::array();
    for (ADS v : list) a.push_back(static_cast<std::int32_t>(v));
    return a;
}

}  // namespace

// Gives nullopt only when the document as a whole is unusable. The text "{}" gives a record with
// the struct's initial values, which are not filled in from default_common_data.
std::optional<CommonData> parse_common_data(std::string_view text, Log& log,
                                            std::string_view source) {
    // Has to stay alive until the last read, as the readers below refer into it.
    const std::optional<json> doc = parse_document(text, log, source, "CommonData");
    if (!doc) return std::nullopt;
    CommonData d;
    Reader r(*doc, log, source, "");
    // The lambdas nest as the JSON objects do; when a sub-record is absent or no object, its
    // lambda is not run and all its fields keep their values.
    r.record("MenuAd", [&](Reader& m) {
        m.texts("excludeMenuAds", d.MenuAd.excludeMenuAds);
        m.record("QuillonAd", [&](Reader& q) {
            q.text("Landscape_Link", d.MenuAd.QuillonAd.Landscape_Link);
            q.text("Portrait_Link", d.MenuAd.QuillonAd.Portrait_Link);
            q.text("PackageName", d.MenuAd.QuillonAd.PackageName);
        });
    });
    r.record("ExitPage", [&](Reader& e) {
        e.text("Landscape_Link", d.ExitPage.Landscape_Link);
        e.text("Portrait_Link", d.ExitPage.Portrait_Link);
    });
    r.text("MoreGames", d.MoreGames);
    r.record("MiniMoreGames", [&](Reader& m) {
        m.text("folderLocation", d.MiniMoreGames.folderLocation);
        m.texts("miniGamesPkg", d.MiniMoreGames.miniGamesPkg);
    });
    return d;
}

// Works like parse_common_data, with keys that no line below reads being ignored without a log
// entry.
std::optional<BaseData> parse_base_data(std::string_view text, Log& log, std::string_view source) {
    const std::optional<json> doc = parse_document(text, log, source, "BaseData");
    if (!doc) return std::nullopt;
    BaseData d;
    Reader r(*doc, log, source, "");
    r.enumeration("InterstitialAdsShowingType", d.InterstitialAdsShowingType);
    r.enumeration("RewardedAdsShowingType", d.RewardedAdsShowingType);
    r.integer("BackupRotationalInterstitialAdsCount", d.BackupRotationalInterstitialAdsCount);
    r.integer("BackupRotationalRewardedAdsCount", d.BackupRotationalRewardedAdsCount);
    // These four lists are optional, so whoever uses the record can tell a list the server did not
    // send from one it sent empty.
    r.ads("MenuAds", d.MenuAds);
    r.ads("VideoAds", d.VideoAds);
    r.ads("RewardVideoAds", d.RewardVideoAds);
    r.ads("InterstitialAds", d.InterstitialAds);
    r.record("Share", [&](Reader& s) {
        s.text("FacebookShare", d.Share.FacebookShare);
        s.text("WhatsAppShare", d.Share.WhatsAppShare);
        s.text("TwitterShare", d.Share.TwitterShare);
    });
    r.record("RatePopUp", [&](Reader& p) {
        p.flag("isEnabled", d.RatePopUp.isEnabled);
        p.integers("levelNumbers", d.RatePopUp.levelNumbers);
        p.text("message", d.RatePopUp.message);
        p.integer("Coins", d.RatePopUp.Coins);
    });
    r.record("SharePopUp", [&](Reader& p) {
        p.integers("levelNumbers", d.SharePopUp.levelNumbers);
        p.text("message", d.SharePopUp.message);
        p.integer("Coins", d.SharePopUp.Coins);
    });
    r.record("AdsDelay", [&](Reader& a) {
        a.number("AdToAdDelay", d.AdsDelay.AdToAdDelay);
        a.number("LevelCompletedDelay", d.AdsDelay.LevelCompletedDelay);
        a.number("LevelFailedDelay", d.AdsDelay.LevelFailedDelay);
    });
    r.flag("isBannerAdAvailable", d.isBannerAdAvailable);
    r.flag("isMiniBannerAdAvailable", d.isMiniBannerAdAvailable);
    // Each text is optional by itself, so a document may carry just one of the two.
    r.record("version", [&](Reader& v) {
        v.text("armv7", d.version.armv7);
        v.text("x86", d.version.x86);
    });
    return d;
}

// The ordered JSON type keeps keys in the order they are added, so the output follows the lines
// below; the plain type would sort them by name.
std::string to_json(const CommonData& d) {
    ordered j;
    // The library turns a braced list into an object when every element is a pair starting with a
    // text, and into an array otherwise. An entry added here without its key would therefore
    // change the whole group into an array.
    j["MenuAd"] = {{"excludeMenuAds", d.MenuAd.excludeMenuAds},
                   {"QuillonAd",
                    {{"Landscape_Link", d.MenuAd.QuillonAd.Landscape_Link},
                     {"Portrait_Link", d.MenuAd.QuillonAd.Portrait_Link},
                     {"PackageName", d.MenuAd.QuillonAd.PackageName}}}};
    j["ExitPage"] = {{"Landscape_Link", d.ExitPage.Landscape_Link},
                     {"Portrait_Link", d.ExitPage.Portrait_Link}};
    j["MoreGames"] = d.MoreGames;
    j["MiniMoreGames"] = {{"folderLocation", d.MiniMoreGames.folderLocation},
                          {"miniGamesPkg", d.MiniMoreGames.miniGamesPkg}};
    // An indent of -1 puts everything on one line. The replace handler writes U+FFFD for bytes
    // that are not valid UTF-8, where the library's default would throw.
    return j.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

std::string to_json(const BaseData& d) {
    ordered j;
    j["InterstitialAdsShowingType"] = static_cast<std::int32_t>(d.InterstitialAdsShowingType);
    j["RewardedAdsShowingType"] = static_cast<std::int32_t>(d.RewardedAdsShowingType);
    j["BackupRotationalInterstitialAdsCount"] = d.BackupRotationalInterstitialAdsCount;
    j["BackupRotationalRewardedAdsCount"] = d.BackupRotationalRewardedAdsCount;
    // An unset list is left out rather than written as null, because the Reader would report null
    // as a value of the wrong kind. An empty list is written as [] and so stays distinct from an
    // unset one.
    if (d.MenuAds) j["MenuAds"] = ads_json(*d.MenuAds);
    if (d.VideoAds) j["VideoAds"] = ads_json(*d.VideoAds);
    if (d.RewardVideoAds) j["RewardVideoAds"] = ads_json(*d.RewardVideoAds);
    if (d.InterstitialAds) j["InterstitialAds"] = ads_json(*d.InterstitialAds);
    j["Share"] = {{"FacebookShare", d.Share.FacebookShare},
                  {"WhatsAppShare", d.Share.WhatsAppShare},
                  {"TwitterShare", d.Share.TwitterShare}};
    j["RatePopUp"] = {{"isEnabled", d.RatePopUp.isEnabled},
                      {"levelNumbers", d.RatePopUp.levelNumbers},
                      {"message", d.RatePopUp.message},
                      {"Coins", d.RatePopUp.Coins}};
    j["SharePopUp"] = {{"levelNumbers", d.SharePopUp.levelNumbers},
                       {"message", d.SharePopUp.message},
                       {"Coins", d.SharePopUp.Coins}};
    // The floats are widened to double when stored, so 0.1f is written as 0.10000000149011612;
    // reading that back gives the same float.
    j["AdsDelay"] = {{"AdToAdDelay", d.AdsDelay.AdToAdDelay},
                     {"LevelCompletedDelay", d.AdsDelay.LevelCompletedDelay},
                     {"LevelFailedDelay", d.AdsDelay.LevelFailedDelay}};
    j["isBannerAdAvailable"] = d.isBannerAdAvailable;
    j["isMiniBannerAdAvailable"] = d.isMiniBannerAdAvailable;
    // The group is written only when at least one text is set, and then holds just those that are,
    // so parsing the output leaves the others untouched.
    if (d.version.armv7 || d.version.x86) {
        ordered v = ordered::object();
        if (d.version.armv7) v["armv7"] = *d.version.armv7;
        if (d.version.x86) v["x86"] = *d.version.x86;
        j["version"] = std::move(v);
    }
    return j.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

// The braced assignments below fill members by position, so reordering the members of those
// structs would put texts into the wrong fields without a compile error.
CommonData default_common_data() {
    CommonData d;
    d.MenuAd.excludeMenuAds = {"com.quillon.example.harbourpilot",
                               "com.quillon.example.pebblesprint", "com.quillon.example.skyferry"};
    // One image serves both orientations, as does the one exit page further down.
    const std::string ad_image = "https://files.quillon.example/menuad/menu_ad.jpg";
    d.MenuAd.QuillonAd = {ad_image, ad_image, "com.quillon.example.pebblesprint"};
    const std::string exit_page = "https://www.quillon.example/exitpage/index.html";
    d.ExitPage = {exit_page, exit_page};
    d.MoreGames = "com.quillon.example.pebblesprint";
    d.MiniMoreGames.folderLocation = "https://files.quillon.example/allicons/";
    d.MiniMoreGames.miniGamesPkg = {"com.quillon.example.harbourpilot",
                                    "com.quillon.example.pebblesprint",
                                    "com.quillon.example.skyferry"};
    return d;
}

// The showing types, backup counts, banner flags and version are not set here and keep the
// struct's initial values.
BaseData default_base_data() {
    BaseData d;
    d.MenuAds = std::vector<ADS>{ADS::ADMOB, ADS::QUILLON};
    // Copied into three separate lists, so changing one later does not affect the other two.
    const std::vector<ADS> networks{ADS::VUNGLE, ADS::VIDEOADS, ADS::ADMOB};
    d.VideoAds = networks;
    d.RewardVideoAds = networks;
    d.InterstitialAds = networks;
    d.RatePopUp.isEnabled = false;
    d.RatePopUp.levelNumbers = {3, 7, 10};
    d.RatePopUp.Coins = 100;
    d.RatePopUp.message = "Love Pebble Sprint - Running Game &#10;  Please Rate us!";
    d.SharePopUp.levelNumbers = {5, 8, 9};
    d.SharePopUp.Coins = 100;
    d.SharePopUp.message = "Love Pebble Sprint - Running Game &#10;  Please Share!";
    d.AdsDelay = {30, 1, 1};
    d.Share = {"https://share.quillon.example/facebook", "https://share.quillon.example/whatsapp",
               "https://share.quillon.example/twitter"};
    return d;
}

// Writes to the log only, as two entries: the CommonData document, then the BaseData one, each on
// a single line that can be copied out as valid JSON.
void CreateDefaultServerJSON(Log& log) {
    log.info(to_json(default_common_data()));
    log.info(to_json(default_base_data()));
}

}  // namespace mr::game
