/*
 * Tests CPluginFactory in several ways. It registers class infos in the three forms PClassInfo,
 * PClassInfo2 and PClassInfoW, then reads each one back in every form, with missing fields filled
 * in and text converted between UTF-8 and UTF-16. It also checks that bad registrations are
 * refused, that instances are built through the registered create function and context, and how
 * interface queries and reference counting interact with the module pointer gPluginFactory. Probe
 * objects report into an Observation, so a test can see how many were created and how many still
 * live. The fixture registers one class of each form, so indices 0, 1 and 2 are a version-2, a
 * basic and a Unicode registration.
 */
#include "public.sdk/source/main/pluginfactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using String16 = std::basic_string<char16>;

// Four distinct class IDs; kUnknownCid is never registered, so it stands for a class the factory
// lacks.
const FUID kFirstCid (0x11111111, 0x22222222, 0x33333333, 0x44444444);
const FUID kSecondCid (0x55555555, 0x66666666, 0x77777777, 0x88888888);
const FUID kThirdCid (0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC);
const FUID kUnknownCid (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);

// A created object that answers IPluginBase only and tells whether it still lives.
struct Observation
{
    // created counts constructions. alive rises in the constructor and falls in the destructor, so
    // alive at zero means every Probe made has been destroyed.
    int created = 0;
    int alive = 0;
};

// Answers FUnknown and IPluginBase only, so a request for any other interface fails; a test uses
// this to make createInstance fail after the object exists.
class Probe : public IPluginBase
{
public:
    explicit Probe (Observation& observation) : observation (observation)
    {
        // The reference count starts here. After createInstance the caller's single release must
        // bring it to zero, as a later test checks.
        FUNKNOWN_CTOR
        ++observation.created;
        ++observation.alive;
    }
    virtual ~Probe () { --observation.alive; }

    tresult PLUGIN_API initialize (FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate () override { return kResultOk; }

    DECLARE_FUNKNOWN_METHODS

private:
    Observation& observation;
};

// queryInterface answers only IPluginBase and FUnknown; any other interface ID gives kNoInterface.
IMPLEMENT_FUNKNOWN_METHODS (Probe, IPluginBase, IPluginBase::iid)

FUnknown* createProbe (void* context)
{
    // context is the Observation pointer given at registration. The cast to IPluginBase first
    // makes the returned FUnknown point at that interface of the Probe.
    return static_cast<IPluginBase*> (new Probe (*static_cast<Observation*> (context)));
}

PFactoryInfo testFactoryInfo ()
{
    // The factory info carries an empty email and the Unicode flag, and a later test reads both
    // back.
    return PFactoryInfo ("Morvane", "https://example.invalid", "", PFactoryInfo::kUnicode);
}

class PluginFactoryTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        PClassInfo2 first (kFirstCid.toTUID (), PClassInfo::kManyInstances, "Audio Module Class",
                           "Vreskel", 1, "Fx|Distortion", "", "1.0.0", "VST 3.7.2");
        PClassInfo second (kSecondCid.toTUID (), 1, "Service", "Plain");
        // The name and vendor hold non-ASCII characters, one of them outside the Basic
        // Multilingual Plane and so stored as a surrogate pair, which exercises the conversion to
        // UTF-8.
        PClassInfoW third (kThirdCid.toTUID (), 2, "Component Controller Class", STR16 ("Zoë 𝄞"),
                           0, "Fx", STR16 ("Ünïcode"), STR16 ("2.0"), STR16 ("VST 3.7.2"));
        // All three classes share one create function and the same Observation as context, so any
        // creation shows up in observation.
        ASSERT_TRUE (factory->registerClass (&first, createProbe, &observation));
        ASSERT_TRUE (factory->registerClass (&second, createProbe, &observation));
        ASSERT_TRUE (factory->registerClass (&third, createProbe, &observation));
    }

    Observation observation;
    // Built before SetUp runs; false hands the construction reference to the IPtr, which releases
    // the factory after each test.
    IPtr<CPluginFactory> factory {new CPluginFactory (testFactoryInfo ()), false};
};

TEST_F (PluginFactoryTest, ListsClassesInRegistrationOrder)
{
    ASSERT_EQ (factory->countClasses (), 3);
    const FUID* expected[] = {&kFirstCid, &kSecondCid, &kThirdCid};
    for (int32 i = 0; i < 3; ++i)
    {
        PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
        EXPECT_EQ (FUID::fromTUID (info.cid), *expected[i]) << i;
    }
    PClassInfo info;
    PClassInfo2 info2;
    PClassInfoW infoW;
    // -1 and 3 lie just outside the three registered indices, and each of the three getters must
    // refuse them.
    for (int32 index : {-1, 3})
    {
        EXPECT_NE (factory->getClassInfo (index, &info), kResultOk);
        EXPECT_NE (factory->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_NE (factory->getClassInfoUnicode (index, &infoW), kResultOk);
    }
}

TEST_F (PluginFactoryTest, GivesTheRegisteredVersion2InfoAndItsUnicodeForm)
{
    PClassInfo2 info;
    ASSERT_EQ (factory->getClassInfo2 (0, &info), kResultOk);
    EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ (info.category, "Audio Module Class");
    EXPECT_STREQ (info.name, "Vreskel");
    EXPECT_EQ (info.classFlags, 1u);
    EXPECT_STREQ (info.subCategories, "Fx|Distortion");
    EXPECT_STREQ (info.vendor, "");
    EXPECT_STREQ (info.version, "1.0.0");
    EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");

    // The Unicode form of a version-2 registration widens the name, vendor, version and SDK
    // version to UTF-16, while category and subCategories stay narrow.
    PClassInfoW wide;
    ASSERT_EQ (factory->getClassInfoUnicode (0, &wide), kResultOk);
    EXPECT_EQ (FUID::fromTUID (wide.cid), kFirstCid);
    EXPECT_EQ (wide.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ (wide.category, "Audio Module Class");
    EXPECT_EQ (String16 (wide.name), STR16 ("Vreskel"));
    EXPECT_EQ (wide.classFlags, 1u);
    EXPECT_STREQ (wide.subCategories, "Fx|Distortion");
    EXPECT_EQ (String16 (wide.vendor), STR16 (""));
    EXPECT_EQ (String16 (wide.version), STR16 ("1.0.0"));
    EXPECT_EQ (String16 (wide.sdkVersion), STR16 ("VST 3.7.2"));

    // The basic form, read from a fuller registration, keeps the fields the two forms share.
    PClassInfo basic;
    ASSERT_EQ (factory->getClassInfo (0, &basic), kResultOk);
    EXPECT_EQ (basic.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ (basic.category, "Audio Module Class");
    EXPECT_STREQ (basic.name, "Vreskel");
}

TEST_F (PluginFactoryTest, DerivesTheFullerFormsOfABasicInfo)
{
    PClassInfo2 info;
    ASSERT_EQ (factory->getClassInfo2 (1, &info), kResultOk);
    EXPECT_EQ (FUID::fromTUID (info.cid), kSecondCid);
    EXPECT_EQ (info.cardinality, 1);
    EXPECT_STREQ (info.category, "Service");
    EXPECT_STREQ (info.name, "Plain");
    // A basic registration comes back with zero class flags and empty strings for the fields it
    // never had.
    EXPECT_EQ (info.classFlags, 0u);
    EXPECT_STREQ (info.subCategories, "");
    EXPECT_STREQ (info.version, "");

    PClassInfoW wide;
    ASSERT_EQ (factory->getClassInfoUnicode (1, &wide), kResultOk);
    EXPECT_STREQ (wide.category, "Service");
    EXPECT_EQ (String16 (wide.name), STR16 ("Plain"));
    EXPECT_EQ (String16 (wide.sdkVersion), STR16 (""));
}

TEST_F (PluginFactoryTest, DerivesUtf8InfosFromAUnicodeInfo)
{
    PClassInfo2 info;
    ASSERT_EQ (factory->getClassInfo2 (2, &info), kResultOk);
    EXPECT_EQ (FUID::fromTUID (info.cid), kThirdCid);
    EXPECT_EQ (info.cardinality, 2);
    EXPECT_STREQ (info.category, "Component Controller Class");
    // The UTF-16 name comes back as its UTF-8 bytes in both narrow forms; the character outside
    // the Basic Multilingual Plane becomes a single four-byte sequence, not two surrogate halves.
    EXPECT_STREQ (info.name, "Zo\xC3\xAB \xF0\x9D\x84\x9E");
    EXPECT_STREQ (info.subCategories, "Fx");
    // The literal is split because a hex escape takes every hex digit that follows it, and the c
    // of "code" would otherwise become part of the escape before it.
    EXPECT_STREQ (info.vendor, "\xC3\x9Cn\xC3\xAF" "code");
    EXPECT_STREQ (info.version, "2.0");

    PClassInfo basic;
    ASSERT_EQ (factory->getClassInfo (2, &basic), kResultOk);
    EXPECT_STREQ (basic.name, "Zo\xC3\xAB \xF0\x9D\x84\x9E");

    PClassInfoW wide;
    ASSERT_EQ (factory->getClassInfoUnicode (2, &wide), kResultOk);
    EXPECT_EQ (String16 (wide.name), STR16 ("Zoë 𝄞"));
}

TEST_F (PluginFactoryTest, RefusesEntriesItCannotUse)
{
    // A second class with the ID of the first, a class with no create function and a null info
    // must all be refused, and the class count stays at three.
    PClassInfo2 duplicate (kFirstCid.toTUID (), 1, "Service", "Again", 0, "", "", "", "");
    PClassInfo2 fresh (kUnknownCid.toTUID (), 1, "Service", "Fresh", 0, "", "", "", "");
    EXPECT_FALSE (factory->registerClass (&duplicate, createProbe, &observation));
    EXPECT_FALSE (factory->registerClass (&fresh, nullptr, nullptr));
    // Casting the null pointer picks the PClassInfo2 overload of registerClass from the three info
    // forms it accepts.
    EXPECT_FALSE (factory->registerClass (static_cast<const PClassInfo2*> (nullptr), createProbe));
    EXPECT_EQ (factory->countClasses (), 3);
}

TEST_F (PluginFactoryTest, CreatesAnInstanceHoldingOnlyTheCallersReference)
{
    IPluginBase* object = nullptr;
    // Creating the basic class asks for IPluginBase, which every Probe answers.
    ASSERT_EQ (factory->createInstance (kSecondCid.toTUID (), IPluginBase::iid.toTUID (),
                                        reinterpret_cast<void**> (&object)),
               kResultOk);
    ASSERT_NE (object, nullptr);
    // The context given at registration reached the create function.
    EXPECT_EQ (observation.created, 1);
    EXPECT_EQ (observation.alive, 1);
    // The caller's one release brings the count to zero and destroys the Probe, so the factory
    // kept no reference of its own.
    EXPECT_EQ (object->release (), 0u);
    EXPECT_EQ (observation.alive, 0);
}

TEST_F (PluginFactoryTest, AnUnknownClassGivesNoInterfaceAndCreatesNothing)
{
    // object is preset to a non-null value so that the test sees the failed call clear it.
    void* object = &observation;
    EXPECT_EQ (factory->createInstance (kUnknownCid.toTUID (), IPluginBase::iid.toTUID (), &object),
               kNoInterface);
    EXPECT_EQ (object, nullptr);
    EXPECT_EQ (observation.created, 0);
}

TEST_F (PluginFactoryTest, AnInterfaceTheObjectLacksGivesNoInterfaceAndDestroysIt)
{
    void* object = &observation;
    // Probe does not answer IPluginFactory, so the factory creates the object, the query fails,
    // and the object is released: one creation, none alive, and a null result.
    EXPECT_EQ (factory->createInstance (kFirstCid.toTUID (), IPluginFactory::iid.toTUID (), &object),
               kNoInterface);
    EXPECT_EQ (object, nullptr);
    EXPECT_EQ (observation.created, 1);
    EXPECT_EQ (observation.alive, 0);
}

TEST (PluginFactory, ReportsItsFactoryInfoAndAnswersEveryFactoryVersion)
{
    IPtr<CPluginFactory> factory {new CPluginFactory (testFactoryInfo ()), false};
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Morvane");
    EXPECT_STREQ (info.url, "https://example.invalid");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (factory->countClasses (), 0);

    // Covers FUnknown and each factory interface version; every successful query adds a reference,
    // which is released at once.
    for (const TUID* iid : {&FUnknown::iid.toTUID (), &IPluginFactory::iid.toTUID (),
                            &IPluginFactory2::iid.toTUID (), &IPluginFactory3::iid.toTUID ()})
    {
        FUnknown* answer = nullptr;
        ASSERT_EQ (factory->queryInterface (*iid, reinterpret_cast<void**> (&answer)), kResultOk);
        ASSERT_NE (answer, nullptr);
        answer->release ();
    }
}

TEST (PluginFactory, CountsReferencesFromOneAndClearsTheModulePointerThatNamesIt)
{
    // A factory made with new starts at one reference, so addRef reports 2.
    CPluginFactory* factory = new CPluginFactory (testFactoryInfo ());
    gPluginFactory = factory;
    EXPECT_EQ (factory->addRef (), 2u);
    EXPECT_EQ (factory->release (), 1u);
    EXPECT_EQ (gPluginFactory, factory);
    // The last release destroys the factory, and because gPluginFactory named this factory it is
    // cleared to null.
    EXPECT_EQ (factory->release (), 0u);
    EXPECT_EQ (gPluginFactory, nullptr);
}

TEST (PluginFactory, DestroyingAnotherFactoryLeavesTheModulePointerAlone)
{
    CPluginFactory* current = new CPluginFactory (testFactoryInfo ());
    CPluginFactory* other = new CPluginFactory (testFactoryInfo ());
    gPluginFactory = current;
    // Destroying a factory that gPluginFactory does not name leaves the pointer on the current
    // one.
    other->release ();
    EXPECT_EQ (gPluginFactory, current);
    current->release ();
    EXPECT_EQ (gPluginFactory, nullptr);
}

} // namespace
