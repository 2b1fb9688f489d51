// The web client against a real server on loopback (plain and TLS): what counts as an
// error, which redirects are followed, time-outs, cancelling, and that results arrive only
// when the game polls. And the scripted client that timing tests of the game use.

#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_scripted.h"
#include "platform/loopback_server.h"

namespace mr {
namespace {

using test::LoopbackServer;
using test::TestCertificate;
using Error = HttpResult::Error;

// Routes shared by the plain and the TLS server. `other` is where /to-other redirects.
void add_routes(LoopbackServer& s, std::function<std::string()> other,
                std::atomic<bool>& stopping) {
    auto& r = s.routes();
    r.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    // The pattern lets only digits through to stoi. A 204 answer carries no body, so none is set
    // for it.
    r.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        if (res.status != 204) res.set_content("status body", "text/plain");
    });
    r.Get("/to-ok", [&s](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(s.url("/ok"), 302);
    });
    // The target is asked for at each request, not when the route is added, so the routes can be
    // set up before the other server is running.
    r.Get("/to-other", [other](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other(), 302);
    });
    r.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("ftp://127.0.0.1/file", 302);
    });
    r.Get("/loop", [&s](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(s.url("/loop"), 302);
    });
    r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // The handler waits at most 300 * 10 ms, about 3 seconds, well past the 0.3 second time-out of
    // the test that needs it. It looks at the flag between sleeps so that shutdown need not wait
    // for the full time.
    r.Get("/hang", [&stopping](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 300 && !stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
}

class HttpClientTest : public ::testing::Test {
public:
    // Each server redirects /to-other to the other one, which gives one step from http up to https
    // and one from https down to http. The routes are added before either server starts to answer.
    void SetUp() override {
        add_routes(
            plain_, [this] { return tls_.url("/ok"); }, stopping_);
        add_routes(
            tls_, [this] { return plain_.url("/ok"); }, stopping_);
        plain_.start();
        tls_.start();
    }
    // The flag is raised before the servers stop, so that a /hang handler still running leaves its
    // loop early.
    void TearDown() override {
        stopping_ = true;
        plain_.stop();
        tls_.stop();
    }

    // Runs one request to its end on `client`.
    static HttpResult fetch(HttpClient& client, HttpRequest request) {
        std::optional<HttpResult> got;
        // The callback writes to a local variable by reference, so the request must be finished
        // and delivered before this method returns. finish_all() ends the transfer and poll() then
        // runs the callback.
        client.get(std::move(request), [&](const HttpResult& r) { got = r; });
        client.finish_all();
        client.poll();
        EXPECT_TRUE(got.has_value());
        // A missing result has already failed the expectation above; the default value lets the
        // caller carry on without reading an empty optional.
        return got.value_or(HttpResult{});
    }

    // Members are built in the order of their declaration, so the certificate must stand before
    // the TLS server that is constructed from it.
    TestCertificate cert_;
    LoopbackServer plain_;
    LoopbackServer tls_{cert_};
    std::atomic<bool> stopping_{false};
};

TEST_F(HttpClientTest, OutcomesOfRequests) {
    struct Case {
        const char* name;
        std::function<std::string(HttpClientTest&)> url;
        Error error;
        int status;
        const char* body;
        // The defaults are 8 MiB and 10 seconds. A case that changes only the time-out must repeat
        // the size, because the values are given by position.
        std::size_t max_bytes = 8u << 20;
        double timeout = 10;
    };
    // A refused redirect keeps the status 302 of the last answer, and an oversized body keeps its
    // 200 but is dropped whole: 5000 bytes against a limit of 1000. Where no answer came the
    // status is 0. The error pages do send a body, yet the result must leave it empty.
    const std::vector<Case> cases{
        {"a page", [](auto& t) { return t.plain_.url("/ok"); }, Error::none, 200, "hello"},
        {"no content", [](auto& t) { return t.plain_.url("/status/204"); }, Error::none, 204, ""},
        {"not found", [](auto& t) { return t.plain_.url("/status/404"); }, Error::status, 404, ""},
        {"server error", [](auto& t) { return t.plain_.url("/status/500"); }, Error::status, 500,
         ""},
        {"status 400", [](auto& t) { return t.plain_.url("/status/400"); }, Error::status, 400, ""},
        {"redirect followed", [](auto& t) { return t.plain_.url("/to-ok"); }, Error::none, 200,
         "hello"},
        {"http up to https", [](auto& t) { return t.plain_.url("/to-other"); }, Error::none, 200,
         "hello"},
        {"https down to http", [](auto& t) { return t.tls_.url("/to-other"); }, Error::refused, 302,
         ""},
        {"https to https", [](auto& t) { return t.tls_.url("/to-ok"); }, Error::none, 200, "hello"},
        {"redirect to ftp", [](auto& t) { return t.plain_.url("/to-ftp"); }, Error::refused, 302,
         ""},
        {"endless redirects", [](auto& t) { return t.plain_.url("/loop"); }, Error::refused, 302,
         ""},
        {"body over the limit", [](auto& t) { return t.plain_.url("/big"); }, Error::refused, 200,
         "", 1000},
        {"no answer in time", [](auto& t) { return t.plain_.url("/hang"); }, Error::timeout, 0, "",
         8u << 20, 0.3},
        {"nobody listening", [](auto&) { return std::string("http://127.0.0.1:1/ok"); },
         Error::transport, 0, ""},
        {"not a web address", [](auto&) { return std::string("file:///etc/hostname"); },
         Error::transport, 0, ""},
    };
    // One client serves every case in turn, so a refused or timed-out request must not disturb the
    // next.
    auto client = make_curl_http_client({cert_.cert_file()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest req{c.url(*this)};
        req.max_bytes = c.max_bytes;
        req.timeout = c.timeout;
        const HttpResult r = fetch(*client, req);
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.message.empty(), c.error == Error::none);
    }
}

TEST_F(HttpClientTest, CertificatesAreVerified) {
    // The same TLS server: trusted when the client is told of its certificate, refused
    // by a client with the system's certificates only.
    auto trusting = make_curl_http_client({cert_.cert_file()});
    EXPECT_TRUE(fetch(*trusting, {tls_.url("/ok")}).ok());
    auto plain = make_curl_http_client();
    const HttpResult r = fetch(*plain, {tls_.url("/ok")});
    // A failed certificate check counts as a transport error, because no HTTP answer was accepted.
    EXPECT_EQ(r.error, Error::transport);
    EXPECT_EQ(r.body, "");
}

TEST_F(HttpClientTest, ResultsArriveOnlyWhenPolledAndOnlyOnce) {
    auto client = make_curl_http_client();
    int calls = 0;
    client->get(plain_.url("/ok"), [&](const HttpResult&) { ++calls; });
    EXPECT_EQ(client->in_flight(), 1u);
    client->finish_all();
    EXPECT_EQ(calls, 0) << "a result is delivered by poll(), on the polling thread";
    // A request counts as in flight until its result is delivered, even when the transfer itself
    // has ended.
    EXPECT_EQ(client->in_flight(), 1u);
    client->poll();
    client->poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client->in_flight(), 0u);
}

TEST_F(HttpClientTest, CancelledRequestsAreNeverHeardOf) {
    auto client = make_curl_http_client();
    int heard = 0;
    const HttpRequestId running = client->get(plain_.url("/hang"), [&](auto&) { ++heard; });
    const HttpRequestId ended = client->get(plain_.url("/ok"), [&](auto&) { ++heard; });
    // The two cancels cover both stages: this request is cancelled before finish_all(), the other
    // after its transfer ended but before poll() could deliver it. Both return true; a repeated
    // cancel returns false because the request is no longer known.
    EXPECT_TRUE(client->cancel(running));
    client->finish_all();
    EXPECT_TRUE(client->cancel(ended)) << "ended but not delivered yet";
    client->poll();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(client->cancel(ended));
    EXPECT_EQ(client->in_flight(), 0u);
}

TEST_F(HttpClientTest, ACallbackMayStartTheNextRequest) {
    auto client = make_curl_http_client();
    std::vector<std::string> bodies;
    client->get(plain_.url("/ok"), [&](const HttpResult& first) {
        bodies.push_back(first.body);
        // This starts a request while poll() is still running callbacks, so the client must accept
        // a change to its list of requests at that point.
        client->get(plain_.url("/status/404"),
                    [&](const HttpResult& second) { bodies.push_back(second.message); });
    });
    client->finish_all();
    client->poll();
    // The first poll() must deliver only the first result; the new request needs its own
    // finish_all() and poll().
    EXPECT_EQ(bodies.size(), 1u);
    client->finish_all();
    client->poll();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], "hello");
    EXPECT_EQ(bodies[1], "HTTP status 404");
}

TEST(ScriptedHttpClient, LatencyAndTimeOutsCountInFrames) {
    // Each poll() counts as one frame of 0.1 seconds, so the time-out of 1.0 is reached at frame
    // 10. A latency of 3 frames is in time, one of 20 is not.
    ScriptedHttpClient client(0.1);  // ten frames a second
    client.set_reply("http://a/fast", {200, "fast", 3});
    client.set_reply("http://a/late", {200, "late", 20});  // after the 1 s time-out
    ScriptedHttpClient::Reply never;
    never.never = true;
    client.set_reply("http://a/never", never);
    client.set_reply("http://a/gone", {404, "", 1});
    std::vector<std::pair<std::string, int>> heard;  // what ended, at which frame
    int frame = 0;
    auto note = [&](std::string name) {
        // The name is copied because the callback outlives this call, while the frame is held by
        // reference so that the number noted is the one at delivery.
        return [&heard, &frame, name](const HttpResult& r) {
            heard.emplace_back(name + (r.ok()                      ? ":ok"
                                       : r.error == Error::timeout ? ":timeout"
                                                                   : ":error"),
                               frame);
        };
    };
    for (const char* name : {"fast", "late", "never", "gone", "unknown"}) {
        HttpRequest req{std::string("http://a/") + name};
        req.timeout = 1.0;
        client.get(req, note(name));
    }
    // The loop runs two frames past the time-out, so a result delivered late or twice would show
    // up in the list.
    for (frame = 1; frame <= 12; ++frame) client.poll();
    // Results of the same frame are expected in the order the requests were made: "gone" before
    // "unknown", "late" before "never". An address with no scripted reply fails at the first poll.
    const std::vector<std::pair<std::string, int>> want{{"gone:error", 1},
                                                        {"unknown:error", 1},
                                                        {"fast:ok", 3},
                                                        {"late:timeout", 10},
                                                        {"never:timeout", 10}};
    EXPECT_EQ(heard, want);
    EXPECT_EQ(client.in_flight(), 0u);
}

}  // namespace
}  // namespace mr
