/*
 * Implements the host's side of a plug-in session: the plug-in calls these objects and the host
 * reads back what they gathered. Edits and restarts go into logs under one mutex, then on to
 * listeners on the calling thread, and the getters hand out copies of those logs. Parameter
 * changes draw on queues built in the constructor and reused from block to block, while events and
 * stream bytes sit in vectors that can grow. Listeners must be set before the plug-in starts
 * calling.
 */
#include "HostObjects.h"

#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
    // 128 is the length of String128 in characters, so it bounds the copy into the plug-in's
    // buffer.
    UString(name, 128).fromAscii(name_.c_str());
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
    // Clearing the result first means the caller finds null there when the class ID is neither of
    // the two below.
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    FUID classId = FUID::fromTUID(cid);
    FUnknown* made = nullptr;
    // Unlike the host-owned objects here, these are counted SDK objects that delete themselves on
    // the last release.
    if (classId == Vst::IMessage::iid)
        made = static_cast<Vst::IMessage*>(new Vst::HostMessage);
    else if (classId == Vst::IAttributeList::iid)
        made = static_cast<Vst::IAttributeList*>(new Vst::HostAttributeList);
    if (!made)
        return kResultFalse;
    // The query takes the caller's reference and the release drops the one from creation. After a
    // successful query the plug-in is the sole owner; after a failed one the release destroys the
    // object.
    tresult result = made->queryInterface(iid, obj);
    made->release();
    return result == kResultOk ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
    record(Kind::Begin, id, 0.0);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    // The edit is logged and the listener told even when the configured answer refuses it.
    record(Kind::Perform, id, valueNormalized);
    return editAnswer_.load();
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
    record(Kind::End, id, 0.0);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    {
        // Both vectors grow under one lock, so entry i of each describes the same restart. The
        // lock ends before the listener runs.
        std::lock_guard<std::mutex> lock(mutex_);
        restarts_.push_back(flags);
        restartThreads_.push_back(std::this_thread::get_id());
    }
    if (onRestart_)
        onRestart_(flags);
    return kResultOk;
}

// Logs the edit, then notifies with the mutex released: a listener may call edits() or clear(),
// which would deadlock if the non-recursive mutex were still held.
void ComponentHandler::record(Kind kind, Vst::ParamID id, Vst::ParamValue value)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        edits_.push_back({kind, id, value});
    }
    if (onEdit_)
        onEdit_({kind, id, value});
}

void ComponentHandler::setListener(std::function<void(const Edit&)> onEdit, std::function<void(int32)> onRestart)
{
    // No lock is taken here, nor where the listeners are called, so replacing them while the
    // plug-in can call would be a data race.
    onEdit_ = std::move(onEdit);
    onRestart_ = std::move(onRestart);
}

std::vector<ComponentHandler::Edit> ComponentHandler::edits() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return edits_;
}

std::vector<int32> ComponentHandler::restarts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return restarts_;
}

std::vector<std::thread::id> ComponentHandler::restartThreads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return restartThreads_;
}

void ComponentHandler::clear()
{
    // One lock covers all three logs, so no reader sees restarts without their threads.
    std::lock_guard<std::mutex> lock(mutex_);
    edits_.clear();
    restarts_.clear();
    restartThreads_.clear();
}

// A capacity below 1 becomes 1, which also keeps a negative number from turning into a huge
// size_t. Reserving it all here means later inserts never reallocate.
ParamValueQueue::ParamValueQueue(int32 capacity) : capacity_(static_cast<size_t>(std::max(capacity, 1)))
{
    points_.reserve(capacity_);
}

void ParamValueQueue::reset(Vst::ParamID id)
{
    id_ = id;
    points_.clear();
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Out-of-range indexes leave both outputs untouched.
    if (index < 0 || index >= getPointCount())
        return kResultFalse;
    sampleOffset = points_[static_cast<size_t>(index)].offset;
    value = points_[static_cast<size_t>(index)].value;
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Binary search for the first point not before sampleOffset, which keeps the points sorted
    // whatever order they arrive in. With points at 0 and 64, adding 32 inserts before 64 and
    // reports index 1.
    auto at = std::lower_bound(points_.begin(), points_.end(), sampleOffset,
                               [](const Point& p, int32 offset) { return p.offset < offset; });
    if (at != points_.end() && at->offset == sampleOffset) {
        at->value = value;
    } else {
        // Checked only for new offsets, so a full queue still accepts a new value for an offset it
        // holds.
        if (points_.size() == capacity_)
            return kResultFalse;
        at = points_.insert(at, Point{sampleOffset, value});
    }
    index = static_cast<int32>(at - points_.begin());
    return kResultTrue;
}

ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPointsPerParameter)
{
    // Held by pointer and created only here, so a queue handed to the plug-in keeps its address as
    // others come into use.
    for (int32 i = 0; i < maxParameters; ++i)
        queues_.push_back(std::make_unique<ParamValueQueue>(maxPointsPerParameter));
}

bool ParameterChanges::add(Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
    int32 index = 0;
    Vst::IParamValueQueue* queue = addParameterData(id, index);
    int32 pointIndex = 0;
    // False means either that no queue was left for a new id or that the queue of this id is full.
    return queue && queue->addPoint(sampleOffset, value, pointIndex) == kResultTrue;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= used_)
        return nullptr;
    return queues_[static_cast<size_t>(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    // A linear search of the queues in use; asking for a known id returns its queue with the
    // points still in it.
    for (int32 i = 0; i < used_; ++i) {
        if (queues_[static_cast<size_t>(i)]->getParameterId() == id) {
            index = i;
            return queues_[static_cast<size_t>(i)].get();
        }
    }
    if (used_ == static_cast<int32>(queues_.size()))
        return nullptr;
    index = used_++;
    ParamValueQueue* queue = queues_[static_cast<size_t>(index)].get();
    // clear() only sets the used count to zero, so a queue may still hold an earlier block's id
    // and points until this reset.
    queue->reset(id);
    return queue;
}

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= getEventCount())
        return kInvalidArgument;
    e = events_[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e)
{
    // Going beyond the reserved capacity is accepted, but the vector then allocates.
    events_.push_back(e);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    // Seeking may leave the position past the end; the difference is then negative and counts as
    // nothing to read.
    int64 available = std::max<int64>(static_cast<int64>(data_.size()) - position_, 0);
    // A short read still answers kResultOk, so callers must look at the count: with 10 bytes and
    // position 8, asking for 4 gives 2 and moves to 10.
    int32 count = static_cast<int32>(std::min<int64>(numBytes, available));
    if (count > 0)
        std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    if (numBytesRead)
        *numBytesRead = count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return kInvalidArgument;
    // Grows only when the write passes the end. Overwriting in the middle keeps the bytes behind
    // it, and a gap left by seeking past the end is filled with zeros.
    size_t end = static_cast<size_t>(position_) + static_cast<size_t>(numBytes);
    if (end > data_.size())
        data_.resize(end);
    if (numBytes > 0)
        std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(numBytes));
    position_ += numBytes;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = position_;
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(data_.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // A target before the start is refused with the position unchanged; one past the end is
    // allowed, and the data grows only on a later write.
    if (base + pos < 0)
        return kResultFalse;
    position_ = base + pos;
    if (result)
        *result = position_;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

std::string toUtf8(const Vst::TChar* text, size_t maxLength)
{
    std::string out;
    for (size_t i = 0; i < maxLength && text[i] != 0; ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 1F600. The length test keeps the look-ahead inside maxLength.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxLength && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = '?';
        }
        // The code point's size picks one to four bytes, six bits in each continuation byte: E9
        // becomes C3 A9, 20AC becomes E2 82 AC and 1F600 becomes F0 9F 98 80.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace vst3host
