#pragma once
// The seam where the studio's phone library sits: the game calls its methods by name with
// arguments, and the library answers by name to a receiving scene object ("PluginManager").
//
//   NativeLibrary            what a library does with a call (the desktop stand-in, the
//                            recording one of the tests, a phone library)
//   NativeBridgePort         per game: the library in use, the listeners that hear every
//                            call (the headless trace), and the answers waiting for the
//                            main thread
//   RecordingNativeLibrary   records every call, answers isAppInstalled as told, and
//                            posts the answers a test gives it
//
// Answers may be posted from any thread; they are handed to the receiving object on the
// main thread, in the order posted, by whoever drains the port once per frame (the bridge
// handler). No MainThread queue is needed for them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/listeners.h"

namespace mr {
class Game;
}

namespace mr::game {

/// One argument of a call: a text, a 32-bit or 64-bit whole number, or a flag.
using NativeArg = std::variant<std::string, std::int32_t, std::int64_t, bool>;

/// An argument as text: numbers in decimal, flags "true" / "false".
std::string native_arg_text(const NativeArg& arg);

/// One call into the library.
struct NativeCall {
    std::string method;
    std::vector<NativeArg> args;
};

/// One answer of the library: operation `method` on the scene object `receiver`, with one
/// text argument.
struct NativeAnswer {
    std::string receiver, method, argument;
};

class NativeBridgePort;

/// A native library: methods by name.
class NativeLibrary {
public:
    virtual ~NativeLibrary() = default;
    /// Runs `method`. The result of a method that answers a question (isAppInstalled);
    /// false for the others.
    virtual bool call(const NativeCall& call) = 0;
    /// Once per frame on the main thread.
    virtual void update() {}
    /// The port the library posts its answers to (set when it is installed).
    void attach(NativeBridgePort& port) { port_ = &port; }

protected:
    NativeBridgePort* port() const { return port_; }

private:
    NativeBridgePort* port_ = nullptr;
};

/// The game's native library and its traffic (Game::shared<NativeBridgePort>()).
class NativeBridgePort {
public:
    NativeBridgePort() = default;
    NativeBridgePort(const NativeBridgePort&) = delete;
    NativeBridgePort& operator=(const NativeBridgePort&) = delete;

    /// Puts `library` in place (a test's stand-in, the front end's); replaces the one there.
    void install(std::unique_ptr<NativeLibrary> library);
    /// The library in use, or null.
    NativeLibrary* library() const { return library_.get(); }
    /// Tells the listeners, then calls the library; false without one.
    bool call(std::string method, std::vector<NativeArg> args = {});
    /// Every call, before the library runs it.
    Subscription on_call(std::function<void(NativeCall)> listener) {
        return calls_.subscribe(std::move(listener));
    }

    /// Shows a notification on the desktop (title, text); set by a front end that can.
    using DesktopNotifier = std::function<void(const std::string&, const std::string&)>;
    void set_desktop_notifier(DesktopNotifier notifier) { notifier_ = std::move(notifier); }
    const DesktopNotifier& desktop_notifier() const { return notifier_; }

    /// Queues an answer; safe from any thread.
    void post(NativeAnswer answer);
    /// The answers queued so far, oldest first; the queue is emptied.
    std::vector<NativeAnswer> take_answers();

private:
    std::unique_ptr<NativeLibrary> library_;
    Listeners<NativeCall> calls_;
    DesktopNotifier notifier_;
    std::mutex answers_lock_;
    std::vector<NativeAnswer> answers_;
};

/// The port of `game`.
NativeBridgePort& native_port(Game& game);

/// Records calls; for tests.
class RecordingNativeLibrary final : public NativeLibrary {
public:
    bool call(const NativeCall& call) override;
    /// What isAppInstalled answers.
    bool apps_installed = false;
    /// The receiver named by "Initilize" ("" before).
    std::string receiver;
    std::vector<NativeCall> calls;
    /// Posts an answer to the receiver, as the library would.
    void answer(std::string method, std::string argument);
    /// The calls of `method`, oldest first.
    std::vector<NativeCall> calls_of(std::string_view method) const;
};

}  // namespace mr::game
