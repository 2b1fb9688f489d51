/*
 * Carries calls from the game to the installed native library and its answers back. A call reaches
 * the listeners and then the library at once, on the caller's thread; answers collect in a locked
 * list until take_answers() fetches them.
 */
#include "services/native_library.h"

#include "platform/game.h"

namespace mr::game {

std::string native_arg_text(const NativeArg& arg) {
    if (const auto* s = std::get_if<std::string>(&arg)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&arg)) return std::to_string(*i);
    if (const auto* l = std::get_if<std::int64_t>(&arg)) return std::to_string(*l);
    // Reached only by a flag; a further type in NativeArg needs its own branch, or std::get throws
    // here.
    return std::get<bool>(arg) ? "true" : "false";
}

void NativeBridgePort::install(std::unique_ptr<NativeLibrary> library) {
    library_ = std::move(library);
    // The library needs the port before it can post. Installing null is allowed and leaves call()
    // answering false.
    if (library_) library_->attach(*this);
}

bool NativeBridgePort::call(std::string method, std::vector<NativeArg> args) {
    NativeCall c{std::move(method), std::move(args)};
    calls_.notify(c);
    return library_ ? library_->call(c) : false;
}

void NativeBridgePort::post(NativeAnswer answer) {
    std::lock_guard lock(answers_lock_);
    answers_.push_back(std::move(answer));
}

std::vector<NativeAnswer> NativeBridgePort::take_answers() {
    std::lock_guard lock(answers_lock_);
    std::vector<NativeAnswer> out;
    // The swap empties the list in one step, so answers posted while the caller works through
    // these wait for the next take.
    out.swap(answers_);
    return out;
}

NativeBridgePort& native_port(Game& game) {
    return game.shared<NativeBridgePort>();
}

bool RecordingNativeLibrary::call(const NativeCall& c) {
    calls.push_back(c);
    if (c.method == "Initilize" && !c.args.empty()) receiver = native_arg_text(c.args[0]);
    return c.method == "isAppInstalled" && apps_installed;
}

void RecordingNativeLibrary::answer(std::string method, std::string argument) {
    // Before the library is attached there is no port, and the answer is dropped.
    if (port()) port()->post({receiver, std::move(method), std::move(argument)});
}

std::vector<NativeCall> RecordingNativeLibrary::calls_of(std::string_view method) const {
    std::vector<NativeCall> out;
    for (const NativeCall& c : calls) {
        if (c.method == method) out.push_back(c);
    }
    return out;
}

}  // namespace mr::game
