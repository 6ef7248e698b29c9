#pragma once
// Machine-wide settings of a plug-in family, kept as integers in the platform preference store:
// the whole set is one compact JSON object under "globals" in the preferences of an application
// identifier. A definitions document describes the known items (default "value", preference
// "page", choice texts "values") for the preference pages.
//
// The values and definitions belong to the main thread. writeString and readString only touch the
// store, which is thread-safe; writeString never blocks, so MIDI learn may call it from the audio
// thread.
#include <string>

struct cJSON;

class GlobalPreferences {
public:
    // Copies the identifier, then loads.
    explicit GlobalPreferences(const char* applicationId);
    GlobalPreferences(const GlobalPreferences&) = delete;
    GlobalPreferences& operator=(const GlobalPreferences&) = delete;
    virtual ~GlobalPreferences();

    // Reads "globals" whole and parses it as the values object. A text that does not parse (or is
    // not a JSON object) leaves no values object and is never overwritten: until a later load reads
    // a good text, the instance works on defaults in memory and saves nothing.
    void load();
    // Parses text as the definitions, once (a later call keeps the first). Without a values object,
    // builds one with every item's "value" (0 when absent) and saves it.
    void setDefinitions(const char* text);
    // Writes the values object, printed compactly, to "globals".
    void save();

    // Stores text under key and asks the store to make it persistent; never blocks.
    void writeString(const char* key, const char* text);
    // The whole stored text under key; false when absent.
    bool readString(const char* key, std::string& text) const;
    // The stored text into buffer (size bytes with the terminator); false when absent or when
    // it does not fit whole (a cut text would read as a different one).
    bool readString(const char* key, char* buffer, int size) const;

    // The stored integer; else without values -1, without definitions 0, without a definition item
    // -2, without a default -3, otherwise the item's default. A stored member that is not a number
    // counts as not stored.
    int getInt(const char* name) const;
    // Sets or adds name = value and saves at once; nothing without a values object.
    void setInt(const char* name, int value);

    int getNumItems() const;
    const char* getItemName(int item) const; // none out of range
    int getItemPage(int item) const;         // 0 when absent
    int getItemDefault(int item) const;      // 0 when absent
    virtual int getNumChoices(int item) const;
    virtual const char* getChoiceText(int item, int choice) const; // none when absent

    // True while the stored "globals" text could not be read as a values object.
    bool hasUnreadableStoredText() const { return unreadableStoredText; }

protected:
    // The definition item at that position; null out of range or without definitions.
    const cJSON* getItem(int item) const;
    // The definitions from text unless some are held already; true when definitions are held.
    bool adoptDefinitions(const char* text);
    // Takes object as the values object and saves it; deletes it when one is held already.
    void adoptValues(cJSON* object);

    const std::string applicationId;
    cJSON* values = nullptr;      // name -> value, or none before anything was stored
    cJSON* definitions = nullptr; // name -> item, or none
    bool unreadableStoredText = false;
};
