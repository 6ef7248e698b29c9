#include "Alerts.h"

#include "MessageBox.h"
#include "ModuleServices.h"

#include <iterator>
#include <mutex>
#include <vector>

Alerts& Alerts::instance()
{
    return cf::Service<Alerts>::get([] { return new Alerts; });
}

void Alerts::add(const char* title, const char* message)
{
    Alert alert{title ? title : "", message ? message : ""};
    std::lock_guard lock(*this);
    queue.push_back(std::move(alert));
}

void Alerts::showPending()
{
    if (showing)
        return; // the pairs stay queued for a later idle
    std::vector<Alert> batch;
    {
        // Emptiness is checked under the lock too: producers append on other threads.
        std::lock_guard lock(*this);
        if (queue.empty())
            return;
        batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
        queue.clear();
    }
    for (const Alert& alert : batch) {
        showing = true;
        appkit::messageBox(alert.title.c_str(), alert.message.c_str());
        showing = false;
    }
}
