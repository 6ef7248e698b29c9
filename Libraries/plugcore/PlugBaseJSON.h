#pragma once
// The plug-in core whose chunk (the host's saved state and the content of preset files) is a
// JSON document, packed with zlib behind "ZIP " (StateChunk.h).
//
// A bank (isPreset false) is {"presets": [{"parameters": P, "name": ...}, ...],
// "ab": [{"parameters": P}, ...]} followed by the plug-in's own keys; a preset is
// {"parameters": P, "name": ...} plus the plug-in's keys. P is "default" when every value is the
// default, otherwise an object of (tag name, normalized value) for the values that differ from
// their default, keyed by the names of the ParamNameRegistry. Keys are read case-insensitively.
//
// A plug-in adds its keys by overriding createStateJson and loadStateJson and calling the base
// first. Chunks are built and applied on the main thread (the host's or the editor's).
#include "PlugBase.h"

#include <atomic>
#include <string_view>
#include <vector>

struct cJSON;

class PlugBaseJSON : public PlugBase {
public:
    static constexpr VstInt32 kDefaultCompressionLevel = 9;

    PlugBaseJSON(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueId,
                 PlugParam* paramTable, VstInt32 numAbSlots);
    ~PlugBaseJSON() override;

    // The chunk of the whole bank, or of the current program for isPreset. *data stays valid until
    // the next getChunk or destruction. 0 (and null data) when no document is made.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // Applies a chunk: plain or packed JSON (headers already stripped, see locateStateChunk).
    // Answers byteSize; 0 when the chunk cannot be read (no data, a packed stream that does not
    // inflate, text that is not a JSON object), and then nothing is changed.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    // Both mark the state as changed before the core's work.
    void setParameter(VstInt32 index, float normalized) override;
    void resume() override;

    // --- The JSON state (hooks) -------------------------------------------------------------
    // The document of the bank or of the current program; the caller deletes it. nullptr when
    // it cannot be made.
    virtual cJSON* createStateJson(bool isPreset);
    // Parses text (only its `size()` bytes are read; a terminating zero may be among them) and,
    // when it is a JSON object, calls beforeApplyStateJson and applyStateJson. Answers the root
    // for the caller to delete, or nullptr when the text is no JSON object (nothing applied).
    virtual cJSON* loadStateJson(std::string_view text, bool isPreset);
    // Programs, names and A/B slots from a parsed document; members of the wrong JSON type are
    // ignored.
    virtual void applyStateJson(const cJSON* root, bool isPreset);
    // "parameters" of a program or slot into object (out-of-range indices add nothing).
    virtual void programToJson(cJSON* object, VstInt32 program);
    virtual void abSlotToJson(cJSON* object, VstInt32 slot);
    // Every value to its default, then the values of object's "parameters".
    virtual void programFromJson(const cJSON* object, VstInt32 program);
    virtual void abSlotFromJson(const cJSON* object, VstInt32 slot);
    // Per-program and per-slot keys of the plug-in, next to "parameters".
    virtual void programExtrasToJson(cJSON* object, VstInt32 program) {}
    virtual void abSlotExtrasToJson(cJSON* object, VstInt32 slot) {}
    virtual void programExtrasFromJson(const cJSON* object, VstInt32 program) {}
    virtual void abSlotExtrasFromJson(const cJSON* object, VstInt32 slot) {}
    // Called with the parsed root before anything is applied.
    virtual void beforeApplyStateJson(cJSON* root) {}
    // A stored number as the normalized value of parameter index: clamped to [0, 1].
    virtual float convertStoredValue(VstInt32 index, double number);
    // {"plug": this instance's address as text, "brandname", "plugname", "progname"}; the caller
    // deletes it. matchesHeaderJson: true when object's "plug" names this instance.
    virtual cJSON* createHeaderJson();
    virtual bool matchesHeaderJson(const cJSON* object);
    // Packing level (1..9 as zlib counts them, StateChunk.h) of the chunks made from now on; 0
    // or less writes plain JSON.
    virtual void setCompressionLevel(VstInt32 level) { compressionLevel = level; }

    VstInt32 getCompressionLevel() const { return compressionLevel; }
    // With the cache on, a bank request while nothing changed since the last bank chunk answers
    // that chunk again. Off unless a plug-in turns it on.
    void setCacheEnabled(bool enabled) { cacheEnabled = enabled; }
    // For state the chunk holds outside the parameters (the editor's settings, for example).
    void markDirty() { dirty.store(true, std::memory_order_relaxed); }
    bool isDirty() const { return dirty.load(std::memory_order_relaxed); }
    // The default normalized values, as the program constructor makes them.
    const PlugProgram& getDefaultValues() const { return defaultValues; }

private:
    std::vector<unsigned char> buildChunk(bool isPreset);
    void valuesToJson(cJSON* object, const PlugProgram& values) const;
    void valuesFromJson(const cJSON* object, PlugProgram& values);

    std::vector<unsigned char> cachedChunk;
    bool cachedIsBank = false;
    VstInt32 compressionLevel = kDefaultCompressionLevel;
    PlugProgram defaultValues;
    std::atomic<bool> dirty{true}; // setParameter runs on the audio thread too
    bool cacheEnabled = false;
};
