/*
 * Plays a web server without a network: requests wait in pending_, and each poll() ages them by
 * one frame and ends those whose reply or time-out is due. Results are gathered first and
 * delivered after the scan, since a callback may call get() or cancel() and change pending_ under
 * the loop. As get() only queues, no callback runs before a poll.
 */
#include "platform/http_scripted.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mr {

HttpRequestId ScriptedHttpClient::get(HttpRequest request, HttpCallback done) {
    const HttpRequestId id = ++last_id_;
    // Logged before the request is moved into pending_, which would leave the address empty or
    // unspecified.
    requested_.push_back(request.url);
    pending_.push_back({id, std::move(request), std::move(done), 0});
    return id;
}

bool ScriptedHttpClient::cancel(HttpRequestId id) {
    const auto before = pending_.size();
    std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
    return pending_.size() != before;
}

void ScriptedHttpClient::poll() {
    std::vector<std::pair<HttpCallback, HttpResult>> ready;
    for (auto it = pending_.begin(); it != pending_.end();) {
        Pending& p = *it;
        ++p.frames;
        // A time-out of 0.5 s at 1/60 s a frame gives 30 frames. The 1e-9 keeps a quotient a hair
        // above 30 from rounding up to 31.
        const int timeout_frames =
            std::max(1, static_cast<int>(std::ceil(p.request.timeout / frame_time_ - 1e-9)));
        HttpResult r;
        bool ended = false;
        // Looked up at each poll, so a reply set after get() still counts if the request has not
        // ended.
        auto found = replies_.find(p.request.url);
        const bool answers = found != replies_.end() && !found->second.never;
        // A latency equal to the time-out still answers; a longer one falls through to the
        // time-out branch.
        if (answers && found->second.latency_frames <= timeout_frames &&
            p.frames >= found->second.latency_frames) {
            ended = true;
            const Reply& reply = found->second;
            if (reply.transport_error) {
                r.error = HttpResult::Error::transport;
                r.message = "connection refused";
            } else if (reply.status >= 400) {
                r.error = HttpResult::Error::status;
                r.status = reply.status;
                r.message = "HTTP status " + std::to_string(reply.status);
            } else {
                r.status = reply.status;
                r.body = reply.body;
            }
        } else if (found == replies_.end() && p.frames >= 1) {
            ended = true;
            r.error = HttpResult::Error::transport;
            r.message = "no server at " + p.request.url;
        } else if (p.frames >= timeout_frames) {
            ended = true;
            r.error = HttpResult::Error::timeout;
            r.message = "no answer in time";
        }
        if (ended) {
            ready.emplace_back(std::move(p.done), std::move(r));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [done, result] : ready) {
        if (done) done(result);
    }
}

}  // namespace mr
