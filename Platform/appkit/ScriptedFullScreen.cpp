/*
 * Records full-screen requests and window events while standing in as the installed service. Each
 * window writes into its owner, so it must be destroyed before the owner is.
 */
#include "ScriptedFullScreen.h"

#include <cstdint>

namespace appkit {

class ScriptedFullScreen::Window final : public FullScreenSurface {
public:
    Window(ScriptedFullScreen& owner, int number, FullScreenClient* client)
        : owner(owner), number(number), client(client)
    {
        ++owner.live;
        owner.current = this;
    }
    ~Window() override
    {
        --owner.live;
        // Closing an older window leaves the newer one current; closing the current one does not
        // bring an older one back.
        if (owner.current == this)
            owner.current = nullptr;
        owner.calls.push_back("close " + std::to_string(number));
    }
    // A made-up handle, distinct per window and not to be dereferenced: window 1 gives 0x1001.
    void* contentView() override { return reinterpret_cast<void*>(uintptr_t(0x1000 + number)); }
    void show() override { owner.calls.push_back("show " + std::to_string(number)); }

    ScriptedFullScreen& owner;
    int number;
    FullScreenClient* client;
};

ScriptedFullScreen::ScriptedFullScreen() : previous(setFullScreenService(this)) {}

ScriptedFullScreen::~ScriptedFullScreen()
{
    setFullScreenService(previous);
}

std::unique_ptr<FullScreenSurface> ScriptedFullScreen::open(const FullScreenRequest& request, FullScreenClient* client)
{
    requests.push_back(request);
    if (refuseOpen)
        return nullptr;
    ++opened;
    calls.push_back("open " + std::to_string(opened));
    return std::make_unique<Window>(*this, opened, client);
}

bool ScriptedFullScreen::pressEscape()
{
    if (!current)
        return false;
    // The client may destroy the window in this call, so current is not used after it.
    if (current->client)
        current->client->fullScreenEscape();
    return true;
}

} // namespace appkit
