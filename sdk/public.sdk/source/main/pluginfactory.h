// Steinberg::CPluginFactory: the module's class factory, and gPluginFactory, the
// module-wide pointer to the current one. Debian's copy of the VST 3 SDK lacks them;
// this is the project's own version with the SDK's names and include path.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
    using CreateFunction = FUnknown* (*)(void* context);

    explicit CPluginFactory (const PFactoryInfo& info);
    virtual ~CPluginFactory ();

    // Each adds a class entry at the next index and gives false when it cannot store one:
    // a null info or create function, a class ID registered already, or no memory.
    // The forms not registered (8-bit, version 2, Unicode) are derived from the one given.
    bool registerClass (const PClassInfo* info, CreateFunction createFunc, void* context = nullptr);
    bool registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context = nullptr);
    bool registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context = nullptr);

    bool isClassRegistered (const FUID& cid);
    void removeAllClasses ();

    //---IPluginFactory
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
    // Creates the class of cid, asks it for _iid and hands that reference to the caller.
    // kNoInterface and a null *obj when no class has cid or the object lacks _iid.
    tresult PLUGIN_API createInstance (FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;

    //---IPluginFactory2
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    //---IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

    DECLARE_FUNKNOWN_METHODS

protected:
    struct PClassEntry
    {
        PClassInfo2 info8;
        PClassInfoW info16;
        CreateFunction createFunc;
        void* context;
    };

    bool addEntry (const PClassEntry& entry);
    const PClassEntry* entryAt (int32 index) const;

    PFactoryInfo factoryInfo;
    std::vector<PClassEntry> classes;
};

} // namespace Steinberg

// The module's current factory: set by GetPluginFactory when it builds one, cleared by
// that factory's destructor.
extern Steinberg::CPluginFactory* gPluginFactory;
