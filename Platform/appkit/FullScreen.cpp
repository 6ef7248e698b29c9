/*
 * Keeps the process-wide full-screen service in one atomic pointer, where null selects a built-in
 * service that opens no window.
 */
#include "FullScreen.h"

#include <atomic>

namespace appkit {

namespace {

class NoFullScreen final : public FullScreenService {
public:
    std::unique_ptr<FullScreenSurface> open(const FullScreenRequest&, FullScreenClient*) override { return nullptr; }
};

NoFullScreen noFullScreen;
std::atomic<FullScreenService*> installed{nullptr};

} // namespace

FullScreenService& fullScreenService()
{
    FullScreenService* service = installed.load(std::memory_order_acquire);
    return service ? *service : noFullScreen;
}

FullScreenService* setFullScreenService(FullScreenService* service)
{
    // The exchange swaps and reads in one step, so no installed value is lost between the two.
    return installed.exchange(service, std::memory_order_acq_rel);
}

} // namespace appkit
