// The objects a host hands to a plug-in: application context, component handler, parameter
// changes, event lists and streams. They belong to the host: the plug-in's references are
// counted (so tests can see that it gave them all back) but never delete them.
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


namespace vst3host {

using namespace Steinberg;

// FUnknown for host-owned objects implementing Interfaces (the first one also answers FUnknown).
template <class First, class... Rest>
class HostObject : public First, public Rest...
{
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            return answer<First>(obj);
        if (FUnknownPrivate::iidEqual(iid, First::iid))
            return answer<First>(obj);
        if (((FUnknownPrivate::iidEqual(iid, Rest::iid) && answer<Rest>(obj) == kResultOk) || ...))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++references_); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--references_); }

    // References the plug-in holds right now.
    int32 references() const { return references_.load(); }

private:
    template <class Interface>
    tresult answer(void** obj)
    {
        addRef();
        *obj = static_cast<Interface*>(this);
        return kResultOk;
    }

    std::atomic<int32> references_{0};
};

// IHostApplication: the host's name; makes messages and attribute lists on request.
class HostApplication : public HostObject<Vst::IHostApplication>
{
public:
    explicit HostApplication(std::string name = "Quintara vst3host") : name_(std::move(name)) {}
    tresult PLUGIN_API getName(Vst::String128 name) override;
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

private:
    std::string name_;
};

// IComponentHandler that records what the plug-in reports. Safe to call from any thread.
class ComponentHandler : public HostObject<Vst::IComponentHandler>
{
public:
    enum class Kind { Begin, Perform, End };
    struct Edit {
        Kind kind;
        Vst::ParamID id;
        Vst::ParamValue value;
    };

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;

    std::vector<Edit> edits() const;
    std::vector<int32> restarts() const;
    // The thread of each restart, in the same order.
    std::vector<std::thread::id> restartThreads() const;
    void clear();
    // Called after each edit or restart is recorded, on the plug-in's calling thread. Set before
    // the plug-in can call.
    void setListener(std::function<void(const Edit&)> onEdit, std::function<void(int32)> onRestart);
    // What performEdit answers from now on (kResultOk at first); a host that does not take the
    // plug-in's edits answers, for example, kNotImplemented.
    void setEditAnswer(tresult answer) { editAnswer_.store(answer); }

private:
    void record(Kind kind, Vst::ParamID id, Vst::ParamValue value);

    std::function<void(const Edit&)> onEdit_;
    std::function<void(int32)> onRestart_;
    mutable std::mutex mutex_;
    std::vector<Edit> edits_;
    std::vector<int32> restarts_;
    std::vector<std::thread::id> restartThreads_;
    std::atomic<tresult> editAnswer_{kResultOk};
};

// One parameter's points of one block, kept in sample order.
class ParamValueQueue : public HostObject<Vst::IParamValueQueue>
{
public:
    explicit ParamValueQueue(int32 capacity = 64);
    void reset(Vst::ParamID id);

    Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points_.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    // A point at an offset already present replaces its value. Fails when the queue is full.
    tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override;

private:
    struct Point {
        int32 offset;
        Vst::ParamValue value;
    };
    Vst::ParamID id_ = 0;
    size_t capacity_;
    std::vector<Point> points_;
};

// The parameter changes of one block. Storage is made up front, so filling it does not allocate.
class ParameterChanges : public HostObject<Vst::IParameterChanges>
{
public:
    explicit ParameterChanges(int32 maxParameters = 512, int32 maxPointsPerParameter = 64);
    void clear() { used_ = 0; }
    // Adds a point to the queue of id; false when the storage is full.
    bool add(Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value);

    int32 PLUGIN_API getParameterCount() override { return used_; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override;

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues_;
    int32 used_ = 0;
};

// The events of one block. The bytes of data events belong to the caller and must outlive the
// block.
class EventList : public HostObject<Vst::IEventList>
{
public:
    explicit EventList(int32 capacity = 1024) { events_.reserve(static_cast<size_t>(capacity)); }
    void clear() { events_.clear(); }
    void add(const Vst::Event& event) { events_.push_back(event); }
    const std::vector<Vst::Event>& events() const { return events_; }

    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events_.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override;
    tresult PLUGIN_API addEvent(Vst::Event& e) override;

private:
    std::vector<Vst::Event> events_;
};

// A growable in-memory stream, as hosts use for getState and setState.
class MemoryStream : public HostObject<IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell(int64* pos) override;

    const std::vector<uint8_t>& bytes() const { return data_; }

private:
    std::vector<uint8_t> data_;
    int64 position_ = 0;
};

// UTF-16 text from the SDK as UTF-8; unpaired surrogates become '?'.
std::string toUtf8(const Vst::TChar* text, size_t maxLength = 128);

} // namespace vst3host

