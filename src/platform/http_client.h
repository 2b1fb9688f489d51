#pragma once
// Web requests: text GETs whose results reach the game on the main thread, once per frame
// (Game::frame polls the client, docs/frame_order.md). Every request has a time-out; a
// transport error, a time-out or a status of 400 or above is an error. Redirects go only
// to http and https addresses and never from https down to http.
//
// Two clients: the real one on libcurl (make_curl_http_client) and ScriptedHttpClient
// (http_scripted.h), whose latency counts in frames, for timing tests of the game's
// state machines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mr {

/// What a finished request gave.
struct HttpResult {
    enum class Error {
        none,       ///< a status below 400 and the whole body
        transport,  ///< no connection, a broken transfer, an address that is not http(s)
        timeout,    ///< the request's time-out passed first
        status,     ///< the server answered with 400 or above
        refused,    ///< the client refused it: a redirect to another scheme or from https
                    ///< to http, too many redirects, a body over the request's limit
    };
    Error error = Error::none;
    /// HTTP status of the last answer (0 when none came).
    int status = 0;
    std::string body;
    /// Why it failed, for the log (empty on success).
    std::string message;
    bool ok() const { return error == Error::none; }
};

/// One GET.
struct HttpRequest {
    static constexpr double kDefaultTimeout = 10.0;
    std::string url;
    /// Seconds from the start (redirects included) until the request ends as a time-out.
    double timeout = kDefaultTimeout;
    /// Bodies longer than this end the request as refused.
    std::size_t max_bytes = 8u << 20;
};

using HttpRequestId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResult&)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    /// Starts `request`; `done` runs once, from a later poll(), unless the request is
    /// cancelled first. Returns the request's id (never 0).
    virtual HttpRequestId get(HttpRequest request, HttpCallback done) = 0;
    /// Shorthand: GET `url` with the default time-out.
    HttpRequestId get(std::string url, HttpCallback done) {
        return get(HttpRequest{std::move(url)}, std::move(done));
    }
    /// Drops a request: its callback never runs. False when it had already ended.
    virtual bool cancel(HttpRequestId id) = 0;
    /// Moves transfers on and runs the callbacks of the requests that ended (main thread,
    /// once per frame).
    virtual void poll() = 0;
    /// Requests started and not yet delivered.
    virtual std::size_t in_flight() const = 0;
    /// Waits until every request started so far has ended (finished or timed out); their
    /// callbacks still run at the next poll(). The headless runner calls this after each
    /// frame so that runs do not depend on how fast the computer is.
    virtual void finish_all() {}
};

/// Options of the libcurl client.
struct CurlClientOptions {
    /// A file of certificates to trust instead of the system's (tests with a loopback TLS
    /// server); empty: the system's. Verification stays on either way.
    std::string ca_file;
};

/// The client on libcurl's multi interface (TLS verification on).
std::unique_ptr<HttpClient> make_curl_http_client(CurlClientOptions options = {});

/// True for "http://..." and "https://..." (scheme in any letter case).
bool is_http_address(std::string_view url);
/// True for an https address.
bool is_https_address(std::string_view url);

}  // namespace mr
