// The module's class factory: a vendor record and the classes the module offers, each with the
// function that creates its instances.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
    // Creates a new instance with one reference, or returns null.
    using CreateFunction = FUnknown* (*)(void* context);

    // Starts with one reference, the one handed to the host.
    explicit CPluginFactory(const PFactoryInfo& info);
    // Clears gPluginFactory when it points at this factory.
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // False when a class with the same ID is already registered.
    bool registerClass(const PClassInfo* info, CreateFunction create, void* context = nullptr);
    bool registerClass(const PClassInfo2* info, CreateFunction create, void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;
    void removeAllClasses();

    DECLARE_FUNKNOWN_METHODS

    // IPluginFactory
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
    // Creates the class cid and answers its interface iid; kNoInterface (and nothing left
    // behind) when the new instance does not have that interface.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;
    // IPluginFactory2
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
    // IPluginFactory3: texts are expected to be ASCII and are widened byte by byte.
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
    struct ClassEntry {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    const ClassEntry* entryAt(int32 index) const;

    PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
};


// The module's one factory while the host holds it; null before it is made and after its
// last reference is released.
extern IPluginFactory* gPluginFactory;

} // namespace Steinberg
