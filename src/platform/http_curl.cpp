// The web client on libcurl's multi interface. Transfers move on only when the main
// thread polls (or waits in finish_all); libcurl runs no threads of its own here.
//
// Redirects are followed by hand rather than by libcurl, so that every hop is checked:
// only http and https, never from https to http, at most kMaxRedirects, all inside the
// request's one time-out.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace mr {

namespace {

// Counts redirects, not requests: a get() may fetch up to six addresses, the first one and five
// hops.
constexpr int kMaxRedirects = 5;
using Clock = std::chrono::steady_clock;

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// libcurl's global set-up has to come before its other calls, so the constructor runs this ahead
// of curl_multi_init. The once_flag keeps a second client from repeating it.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A request lives in active_ while libcurl works on it, then its id, callback and result move to
// finished_, and poll() hands them out from there. Callbacks run nowhere else, so get() returns
// the id before its callback can come, even for a request that fails at once.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlClientOptions options) : options_(std::move(options)) {
        init_curl_once();
        multi_ = curl_multi_init();
    }
    ~CurlHttpClient() override {
        // Easy handles must leave the multi handle and be freed before the multi handle itself
        // goes. Callbacks still waiting are dropped without a call.
        for (auto& [id, t] : active_) drop_easy(*t);
        curl_multi_cleanup(multi_);
    }
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpRequestId get(HttpRequest request, HttpCallback done) override {
        const HttpRequestId id = ++last_id_;
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->request = std::move(request);
        t->url = t->request.url;
        t->done = std::move(done);
        // Zero, negative and NaN time-outs all become 1 ms; NaN does because std::max keeps its
        // first argument when the comparison is false.
        const double timeout = std::max(0.001, t->request.timeout);
        t->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(timeout));
        // This transfer never enters active_: only its callback and result are kept, and the
        // Transfer itself dies on return.
        if (!is_http_address(t->url)) {
            finish(*t, fail(HttpResult::Error::transport, 0,
                            "not an http or https address: \"" + t->url + "\""));
            return id;
        }
        // Taken before the pointer is moved into the map. The Transfer stays at the same heap
        // address, which matters because start_easy gives libcurl raw pointers to it.
        Transfer& ref = *t;
        active_.emplace(id, std::move(t));
        if (!start_easy(ref)) {
            finish(ref, fail(HttpResult::Error::transport, 0, "the transfer could not be set up"));
            active_.erase(id);
        }
        return id;
    }

    // True when the request had not been handed to poll()'s delivery yet, whether still running or
    // already ended; its callback is then not called. An unknown id gives false.
    bool cancel(HttpRequestId id) override {
        auto it = active_.find(id);
        if (it != active_.end()) {
            drop_easy(*it->second);
            active_.erase(it);
            return true;
        }
        const auto before = finished_.size();
        std::erase_if(finished_, [id](const Finished& f) { return f.id == id; });
        return finished_.size() != before;
    }

    void poll() override {
        collect();
        // Callbacks may start or cancel requests: deliver what had ended before them.
        std::vector<Finished> ready = std::move(finished_);
        // A moved-from vector has no promised contents, so it is emptied explicitly before
        // callbacks can add results to it.
        finished_.clear();
        for (Finished& f : ready) {
            if (f.done) f.done(f.result);
        }
    }

    std::size_t in_flight() const override { return active_.size() + finished_.size(); }

    // Blocks until no transfer is active but calls no callback: the results wait in finished_ for
    // the next poll().
    void finish_all() override {
        while (!active_.empty()) {
            collect();
            if (active_.empty()) break;
            // libcurl ends each transfer at its own time-out; this guard only keeps a
            // misbehaving transfer from holding the game past it.
            const auto now = Clock::now();
            for (auto it = active_.begin(); it != active_.end();) {
                // With a time-out of 10 s, a transfer is cut off here once more than 11 s have
                // passed since get(), redirects included.
                if (now > it->second->deadline + std::chrono::seconds(1)) {
                    Transfer& t = *it->second;
                    drop_easy(t);
                    // Must come before the erase, which destroys the Transfer that `t` refers to.
                    finish(t, timed_out(t));
                    it = active_.erase(it);
                } else {
                    ++it;
                }
            }
            // Sleeps until a socket has something to do, 20 ms at the longest, so the loop neither
            // spins nor misses the deadline check for long.
            if (!active_.empty()) curl_multi_poll(multi_, nullptr, 0, 20, nullptr);
        }
    }

private:
    // One per request, kept across its redirects, while `easy` is replaced at each hop. It must
    // outlive its easy handle, which points at this struct and at error_text.
    struct Transfer {
        HttpRequestId id = 0;
        HttpRequest request;
        std::string url;  // the address of this hop
        HttpCallback done;
        Clock::time_point deadline;
        CURL* easy = nullptr;
        std::string body;
        bool too_large = false;
        int redirects = 0;
        char error_text[CURL_ERROR_SIZE] = {};
    };
    struct Finished {
        HttpRequestId id;
        HttpCallback done;
        HttpResult result;
    };

    static HttpResult fail(HttpResult::Error e, int status, std::string message) {
        HttpResult r;
        r.error = e;
        r.status = status;
        r.message = std::move(message);
        return r;
    }

    HttpResult timed_out(const Transfer& t) const {
        char text[64];
        std::snprintf(text, sizeof text, "no answer within %g s", t.request.timeout);
        return fail(HttpResult::Error::timeout, 0, text);
    }

    // libcurl calls this from within curl_multi_perform, possibly many times per answer, each time
    // with the next piece of the body.
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Checked before appending, so the body never grows past the limit. With max_bytes 1000
        // and 900 stored, a piece of 100 still fits and one of 101 is refused.
        if (t->body.size() + n > t->request.max_bytes) {
            t->too_large = true;
            return 0;  // libcurl ends the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }

    // Starts one hop to t.url. The previous easy handle must have been dropped, as t.easy is
    // overwritten. On false, t.easy is null and nothing is left in the multi handle.
    bool start_easy(Transfer& t) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now());
        // Less than a whole millisecond counts as no time left. A 0 must not reach
        // CURLOPT_TIMEOUT_MS, where it means no limit at all.
        if (left.count() <= 0) return false;
        t.easy = curl_easy_init();
        if (!t.easy) return false;
        // A redirect's own body must not end up in front of the final answer or count towards its
        // size limit.
        t.body.clear();
        t.error_text[0] = '\0';
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A 3xx answer thus ends the transfer, and ended() decides whether there is a next hop.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.ca_file.empty())
            curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
        // Keeps libcurl from using signals for its time-outs, which would affect the whole
        // process.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Each hop gets only what remains: if the first took 3 s of a 10 s time-out, the second
        // may take 7000 ms.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(e, CURLOPT_USERAGENT, "MorningRoute");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlHttpClient::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_text);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // A handle that was not added needs only freeing, not removing.
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            curl_easy_cleanup(e);
            t.easy = nullptr;
            return false;
        }
        return true;
    }

    // Removing comes before freeing, as libcurl requires. The null check lets it be called for a
    // transfer that has no handle.
    void drop_easy(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    // Takes the callback out of `t` but leaves the handle and the active_ entry to the caller.
    void finish(Transfer& t, HttpResult r) {
        finished_.push_back({t.id, std::move(t.done), std::move(r)});
    }

    // Moves transfers on and turns those that ended into results (or their next hop).
    void collect() {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            // Copied now because removing the easy handle, which ended() does at a redirect, makes
            // `msg` invalid.
            const CURLcode code = msg->data.result;
            // Copied because the erase below destroys the Transfer that holds it.
            const HttpRequestId id = t->id;
            // When ended() gives nothing, the transfer stays in active_ with a new handle, which
            // moves on at the next collect().
            if (std::optional<HttpResult> r = ended(*t, code)) {
                drop_easy(*t);
                finish(*t, std::move(*r));
                active_.erase(id);
            }
        }
    }

    // The result of a hop that ended, or nothing when it continues at a redirect.
    std::optional<HttpResult> ended(Transfer& t, CURLcode code) {
        // Must be a long, the type libcurl writes here; it stays 0 when no answer came.
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OPERATION_TIMEDOUT) return timed_out(t);
        // The flag tells the size limit set off in on_body from other write errors, which are
        // reported as transport errors below.
        if (code == CURLE_WRITE_ERROR && t.too_large)
            return fail(
                HttpResult::Error::refused, static_cast<int>(status),
                "the answer is larger than " + std::to_string(t.request.max_bytes) + " bytes");
        if (code != CURLE_OK)
            return fail(HttpResult::Error::transport, static_cast<int>(status),
                        t.error_text[0] ? t.error_text : curl_easy_strerror(code));
        char* location = nullptr;
        // libcurl gives the target as a full address even when the Location header was relative,
        // and null when there is none.
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
        if (status >= 300 && status < 400 && location) {
            // Copied because the text belongs to the easy handle, which is freed before the next
            // hop starts.
            const std::string next = location;
            if (!is_http_address(next))
                return fail(HttpResult::Error::refused, static_cast<int>(status),
                            "redirect to an address that is not http or https refused");
            // Compared with the current hop, not the first address: http to https is allowed, but
            // from then on there is no way back.
            if (is_https_address(t.url) && !is_https_address(next))
                return fail(HttpResult::Error::refused, static_cast<int>(status),
                            "redirect from https to http refused");
            // Counted before the comparison, so the fifth redirect is followed and the sixth
            // refused.
            if (++t.redirects > kMaxRedirects)
                return fail(HttpResult::Error::refused, static_cast<int>(status),
                            "more than " + std::to_string(kMaxRedirects) + " redirects");
            drop_easy(t);
            t.url = next;
            if (!start_easy(t)) return timed_out(t);
            return std::nullopt;
        }
        if (status >= 400)
            return fail(HttpResult::Error::status, static_cast<int>(status),
                        "HTTP status " + std::to_string(status));
        HttpResult r;
        r.status = static_cast<int>(status);
        r.body = std::move(t.body);
        return r;
    }

    CurlClientOptions options_;
    CURLM* multi_ = nullptr;
    HttpRequestId last_id_ = 0;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> active_;
    std::vector<Finished> finished_;
};

}  // namespace

bool is_http_address(std::string_view url) {
    return starts_with_nocase(url, "http://") || starts_with_nocase(url, "https://");
}

bool is_https_address(std::string_view url) {
    return starts_with_nocase(url, "https://");
}

std::unique_ptr<HttpClient> make_curl_http_client(CurlClientOptions options) {
    return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace mr
