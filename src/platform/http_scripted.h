#pragma once
// A web client for timing tests: every address gets a scripted reply whose latency counts
// in polls (frames), and a request whose latency passes its time-out ends as a time-out,
// as the real client's would. Addresses without a reply fail with a transport error.

#include <map>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace mr {

class ScriptedHttpClient final : public HttpClient {
public:
    struct Reply {
        int status = 200;
        std::string body;
        /// Polls from the request to its result (1: the next frame).
        int latency_frames = 1;
        /// Never answers: the request ends at its time-out.
        bool never = false;
        /// Fails without an answer (a refused connection).
        bool transport_error = false;
    };

    /// `frame_time`: seconds one poll stands for (the time-outs are counted in them).
    explicit ScriptedHttpClient(double frame_time = 1.0 / 60.0) : frame_time_(frame_time) {}

    /// The reply to every later GET of exactly `url`.
    void set_reply(const std::string& url, Reply reply) { replies_[url] = std::move(reply); }
    /// Every address asked for so far, in order.
    const std::vector<std::string>& requested() const { return requested_; }

    HttpRequestId get(HttpRequest request, HttpCallback done) override;
    bool cancel(HttpRequestId id) override;
    void poll() override;
    std::size_t in_flight() const override { return pending_.size(); }

private:
    struct Pending {
        HttpRequestId id;
        HttpRequest request;
        HttpCallback done;
        int frames = 0;
    };
    double frame_time_;
    HttpRequestId last_id_ = 0;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requested_;
    std::vector<Pending> pending_;
};

}  // namespace mr
