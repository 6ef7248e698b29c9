#pragma once
// Test access to the stand-in library's control interface. Holding the module open here also keeps
// it mapped while OrvLibrary closes and reopens it, so closing never unloads code a thread is in.
#include "OrvStandIn.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class StandIn {
public:
    explicit StandIn(const char* path) : handle(open(path)) { reset(); }
    ~StandIn() { dlclose(handle); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    void reset() { resetFn(); }
    void setClients(int orvane, int midi) { setClientsFn(orvane, midi); }
    void setIPC(bool available) { setIPCFn(available); }

    OrvStandInModel model() const
    {
        OrvStandInModel model;
        getModelFn(&model);
        return model;
    }

    // The ORV_ calls so far: function name and channel argument (-1 when none).
    std::vector<std::pair<std::string, int>> log() const
    {
        std::vector<std::pair<std::string, int>> calls;
        int channel = 0;
        for (int i = 0; const char* name = getLogEntryFn(i, &channel); ++i)
            calls.emplace_back(name, channel);
        return calls;
    }

    std::vector<std::string> calledNames() const
    {
        std::vector<std::string> names;
        for (const auto& call : log())
            names.push_back(call.first);
        return names;
    }

private:
    static void* open(const char* path)
    {
        if (void* handle = dlopen(path, RTLD_NOW))
            return handle;
        throw std::runtime_error(std::string("cannot open ") + path);
    }

    template <typename Fn>
    Fn resolve(const char* name) const
    {
        if (auto fn = reinterpret_cast<Fn>(dlsym(handle, name)))
            return fn;
        throw std::runtime_error(std::string("stand-in lacks ") + name);
    }

    void* handle;
    decltype(&OrvStandIn_Reset) resetFn = resolve<decltype(&OrvStandIn_Reset)>("OrvStandIn_Reset");
    decltype(&OrvStandIn_SetClients) setClientsFn = resolve<decltype(&OrvStandIn_SetClients)>("OrvStandIn_SetClients");
    decltype(&OrvStandIn_SetIPC) setIPCFn = resolve<decltype(&OrvStandIn_SetIPC)>("OrvStandIn_SetIPC");
    decltype(&OrvStandIn_GetModel) getModelFn = resolve<decltype(&OrvStandIn_GetModel)>("OrvStandIn_GetModel");
    decltype(&OrvStandIn_GetLogEntry) getLogEntryFn =
        resolve<decltype(&OrvStandIn_GetLogEntry)>("OrvStandIn_GetLogEntry");
};
