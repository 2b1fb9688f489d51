#pragma once
// A private X server (Xvfb) for render tests and benchmarks on machines without a screen.
// Supports: starting Xvfb on a display number it picks itself (-displayfd), pointing
// DISPLAY at it for this process, and stopping it again.

#include <memory>
#include <optional>
#include <string>

namespace mr::desktop {

/// An Xvfb server started by this process; stopped (and DISPLAY restored) on destruction.
class VirtualDisplay {
public:
    /// Starts `Xvfb :N -screen 0 <width>x<height>x24` on a free N and sets DISPLAY to it.
    /// nullptr when Xvfb is not installed or did not come up within `timeout_seconds`.
    static std::unique_ptr<VirtualDisplay> start(int width = 1280, int height = 800,
                                                 double timeout_seconds = 10.0);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// The display name, ":N".
    const std::string& name() const { return name_; }

private:
    VirtualDisplay() = default;

    int pid_ = -1;
    std::string name_;
    std::optional<std::string> previous_display_;
};

/// True when an Xvfb executable is on PATH.
bool xvfb_available();

}  // namespace mr::desktop
