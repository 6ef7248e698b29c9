#pragma once
// A private X server for one test process: Xvfb found through PATH, on a display number it picks
// itself (-displayfd), ended when the object goes.
#include <string>
#include <sys/types.h>

namespace gltest {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Answers false with the reason in `error` when Xvfb is not there or does not come up.
    bool start(const char* screen, std::string& error);
    void stop();
    const std::string& displayName() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

} // namespace gltest
