/*
 * Implements the module's class factory on top of a list of class entries. Each registerClass
 * overload first makes the given info's strings terminated within their fields, then derives the
 * other form, so every entry holds both a version 2 info with UTF-8 strings and a Unicode info
 * with UTF-16 strings. The getClassInfo calls copy from those stored forms by index, and
 * createInstance finds the first entry whose class ID matches, builds the object and asks it for
 * the requested interface. The conversion helpers never read past a source array or write past a
 * destination array, and replace malformed sequences with U+FFFD.
 */
#include "public.sdk/source/main/pluginfactory.h"

#include <cstring>

// Left null here; only the destructor below touches it in this file.
Steinberg::CPluginFactory* gPluginFactory = nullptr;

namespace Steinberg {

namespace {

// The 8-bit strings of the class infos are UTF-8; the Unicode ones UTF-16. Every
// conversion stops at the source's terminator or at the end of its array, never splits
// a character, and always terminates the destination.

constexpr uint32 kReplacementCharacter = 0xFFFD;

bool isContinuation (char8 c)
{
    // A continuation byte has the bit pattern 10xxxxxx.
    return (static_cast<unsigned char> (c) & 0xC0) == 0x80;
}

// Decodes one code point per pass from its lead byte, then encodes it as one UTF-16 unit or a
// surrogate pair. A lead byte that is itself a continuation byte, or 0xF8 and above, stays U+FFFD
// and consumes one byte.
void utf8ToUtf16 (char16* dst, size_t dstSize, const char8* src, size_t srcSize)
{
    size_t in = 0;
    size_t out = 0;
    while (in < srcSize && src[in] != 0)
    {
        const unsigned char lead = static_cast<unsigned char> (src[in]);
        uint32 cp = kReplacementCharacter;
        size_t length = 1;
        size_t needed = 0;
        uint32 minimum = 0;
        if (lead < 0x80)
            cp = lead;
        else if ((lead & 0xE0) == 0xC0)
            cp = lead & 0x1F, needed = 1, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            cp = lead & 0x0F, needed = 2, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            cp = lead & 0x07, needed = 3, minimum = 0x10000;

        if (needed > 0)
        {
            size_t k = 1;
            // Stops at the first byte that is not a continuation byte, or at the end of the source
            // array, so a truncated sequence cannot read past it.
            while (k <= needed && in + k < srcSize && isContinuation (src[in + k]))
            {
                cp = (cp << 6) | (static_cast<unsigned char> (src[in + k]) & 0x3F);
                ++k;
            }
            // Only the bytes actually read are consumed, so after a broken sequence decoding
            // resumes at the byte that broke it.
            length = k;
            const bool complete = k == needed + 1;
            // Rejects overlong forms, values past U+10FFFF and encoded surrogates: C0 80 decodes
            // to 0, below the two-byte minimum of 0x80, and becomes U+FFFD.
            if (!complete || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                cp = kReplacementCharacter;
        }

        const size_t units = cp >= 0x10000 ? 2 : 1;
        // The comparison uses >= so one unit always remains for the terminator; with dstSize 4 and
        // out 2, a surrogate pair gives 2 + 2 >= 4 and stops, never half written.
        if (out + units >= dstSize)
            break;
        if (units == 2)
        {
            cp -= 0x10000;
            dst[out++] = static_cast<char16> (0xD800 + (cp >> 10));
            dst[out++] = static_cast<char16> (0xDC00 + (cp & 0x3FF));
        }
        else
        {
            dst[out++] = static_cast<char16> (cp);
        }
        in += length;
    }
    // Needs a destination of at least one unit; every array passed here has one.
    dst[out] = 0;
}

// Decodes one code point from a single unit or a surrogate pair, then encodes it in one to four
// UTF-8 bytes.
void utf16ToUtf8 (char8* dst, size_t dstSize, const char16* src, size_t srcSize)
{
    size_t in = 0;
    size_t out = 0;
    while (in < srcSize && src[in] != 0)
    {
        uint32 cp = static_cast<uint16> (src[in]);
        size_t used = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF)
        {
            // At the end of the array a high surrogate finds no low one and becomes U+FFFD.
            const uint32 low = in + 1 < srcSize ? static_cast<uint16> (src[in + 1]) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
                // four bytes.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                used = 2;
            }
            else
            {
                cp = kReplacementCharacter;
            }
        }
        else if (cp >= 0xDC00 && cp <= 0xDFFF)
        {
            // A low surrogate with no high one before it.
            cp = kReplacementCharacter;
        }

        const size_t bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        // As above, a character that would leave no room for the terminator is dropped along with
        // everything after it.
        if (out + bytes >= dstSize)
            break;
        switch (bytes)
        {
            case 1: dst[out++] = static_cast<char8> (cp); break;
            case 2:
                dst[out++] = static_cast<char8> (0xC0 | (cp >> 6));
                dst[out++] = static_cast<char8> (0x80 | (cp & 0x3F));
                break;
            case 3:
                dst[out++] = static_cast<char8> (0xE0 | (cp >> 12));
                dst[out++] = static_cast<char8> (0x80 | ((cp >> 6) & 0x3F));
                dst[out++] = static_cast<char8> (0x80 | (cp & 0x3F));
                break;
            default:
                dst[out++] = static_cast<char8> (0xF0 | (cp >> 18));
                dst[out++] = static_cast<char8> (0x80 | ((cp >> 12) & 0x3F));
                dst[out++] = static_cast<char8> (0x80 | ((cp >> 6) & 0x3F));
                dst[out++] = static_cast<char8> (0x80 | (cp & 0x3F));
                break;
        }
        in += used;
    }
    dst[out] = 0;
}

template <size_t N, size_t M>
void toUtf16 (char16 (&dst)[N], const char8 (&src)[M])
{
    // The array types carry both sizes, so no caller can pass a wrong length.
    utf8ToUtf16 (dst, N, src, M);
}

template <size_t N, size_t M>
void toUtf8 (char8 (&dst)[N], const char16 (&src)[M])
{
    utf16ToUtf8 (dst, N, src, M);
}

// Bounded copy that always terminates, for the strings kept in both forms.
template <size_t N, size_t M>
void copyString (char8 (&dst)[N], const char8 (&src)[M])
{
    size_t i = 0;
    // Copies at most N - 1 characters and never reads past M, so an unterminated source still
    // gives a terminated copy.
    for (; i + 1 < N && i < M && src[i] != 0; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

template <size_t N, size_t M>
void copyString (char16 (&dst)[N], const char16 (&src)[M])
{
    size_t i = 0;
    for (; i + 1 < N && i < M && src[i] != 0; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

PClassInfo2 version2From (const PClassInfo& info)
{
    PClassInfo2 result;
    std::memcpy (result.cid, info.cid, sizeof (TUID));
    result.cardinality = info.cardinality;
    // Only these fields exist in a PClassInfo; the rest stay as PClassInfo2's constructor leaves
    // them.
    copyString (result.category, info.category);
    copyString (result.name, info.name);
    return result;
}

// A copy whose strings are all terminated within their fields.
template <typename Info>
Info sanitized (const Info& info)
{
    Info result;
    std::memcpy (result.cid, info.cid, sizeof (TUID));
    result.cardinality = info.cardinality;
    copyString (result.category, info.category);
    copyString (result.name, info.name);
    result.classFlags = info.classFlags;
    copyString (result.subCategories, info.subCategories);
    copyString (result.vendor, info.vendor);
    copyString (result.version, info.version);
    copyString (result.sdkVersion, info.sdkVersion);
    return result;
}

PClassInfoW unicodeFrom (const PClassInfo2& info)
{
    PClassInfoW result;
    std::memcpy (result.cid, info.cid, sizeof (TUID));
    result.cardinality = info.cardinality;
    copyString (result.category, info.category);
    // Category and subcategories stay 8-bit in the Unicode form; name, vendor and both versions
    // are converted.
    toUtf16 (result.name, info.name);
    result.classFlags = info.classFlags;
    copyString (result.subCategories, info.subCategories);
    toUtf16 (result.vendor, info.vendor);
    toUtf16 (result.version, info.version);
    toUtf16 (result.sdkVersion, info.sdkVersion);
    return result;
}

PClassInfo2 version2From (const PClassInfoW& info)
{
    PClassInfo2 result;
    std::memcpy (result.cid, info.cid, sizeof (TUID));
    result.cardinality = info.cardinality;
    copyString (result.category, info.category);
    toUtf8 (result.name, info.name);
    result.classFlags = info.classFlags;
    copyString (result.subCategories, info.subCategories);
    toUtf8 (result.vendor, info.vendor);
    toUtf8 (result.version, info.version);
    toUtf8 (result.sdkVersion, info.sdkVersion);
    return result;
}

} // namespace

IMPLEMENT_REFCOUNT (CPluginFactory)

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID _iid, void** obj)
{
    // FUnknown is answered with the IPluginFactory base.
    QUERY_INTERFACE (_iid, obj, FUnknown::iid, IPluginFactory)
    QUERY_INTERFACE (_iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE (_iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE (_iid, obj, IPluginFactory3::iid, IPluginFactory3)
    *obj = nullptr;
    return kNoInterface;
}

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info)
{
    FUNKNOWN_CTOR
}

// Clears the global only when it still points at this factory, so destroying another factory
// leaves the current one in place.
CPluginFactory::~CPluginFactory ()
{
    // A later GetPluginFactory must not hand out a destroyed factory.
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
    FUNKNOWN_DTOR
}

bool CPluginFactory::addEntry (const PClassEntry& entry)
{
    // A null create function is refused here, for all three overloads; the duplicate check uses
    // info8, which every overload fills.
    if (!entry.createFunc || isClassRegistered (FUID::fromTUID (entry.info8.cid)))
        return false;
    try
    {
        // push_back may throw bad_alloc, turned into a false result here.
        classes.push_back (entry);
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool CPluginFactory::registerClass (const PClassInfo* info, CreateFunction createFunc,
                                    void* context)
{
    if (!info)
        return false;
    PClassEntry entry;
    // The version 2 form comes first because the Unicode form is derived from it.
    entry.info8 = version2From (*info);
    entry.info16 = unicodeFrom (entry.info8);
    entry.createFunc = createFunc;
    entry.context = context;
    return addEntry (entry);
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunc,
                                    void* context)
{
    if (!info)
        return false;
    PClassEntry entry;
    entry.info8 = sanitized (*info);
    entry.info16 = unicodeFrom (entry.info8);
    entry.createFunc = createFunc;
    entry.context = context;
    return addEntry (entry);
}

bool CPluginFactory::registerClass (const PClassInfoW* info, CreateFunction createFunc,
                                    void* context)
{
    if (!info)
        return false;
    PClassEntry entry;
    // Here the Unicode form is sanitized and the 8-bit form derived from it, the reverse of the
    // two overloads above.
    entry.info16 = sanitized (*info);
    entry.info8 = version2From (entry.info16);
    entry.createFunc = createFunc;
    entry.context = context;
    return addEntry (entry);
}

bool CPluginFactory::isClassRegistered (const FUID& cid)
{
    // A linear scan, comparing the 16 bytes of each stored class ID.
    for (const PClassEntry& entry : classes)
        if (FUnknownPrivate::iidEqual (entry.info8.cid, cid.toTUID ()))
            return true;
    return false;
}

void CPluginFactory::removeAllClasses ()
{
    classes.clear ();
}

const CPluginFactory::PClassEntry* CPluginFactory::entryAt (int32 index) const
{
    // Any index outside 0 to count - 1 gives null, which every getClassInfo turns into
    // kInvalidArgument.
    if (index < 0 || index >= static_cast<int32> (classes.size ()))
        return nullptr;
    return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
    return static_cast<int32> (classes.size ());
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    const PClassEntry* entry = entryAt (index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = PClassInfo ();
    std::memcpy (info->cid, entry->info8.cid, sizeof (TUID));
    info->cardinality = entry->info8.cardinality;
    copyString (info->category, entry->info8.category);
    copyString (info->name, entry->info8.name);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    const PClassEntry* entry = entryAt (index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info8;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    const PClassEntry* entry = entryAt (index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info16;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !_iid)
        return kInvalidArgument;

    CreateFunction createFunc = nullptr;
    void* context = nullptr;
    // The first entry with the ID wins; registration refuses duplicates anyway.
    for (const PClassEntry& entry : classes)
    {
        if (FUnknownPrivate::iidEqual (entry.info8.cid, cid))
        {
            createFunc = entry.createFunc;
            context = entry.context;
            break;
        }
    }
    if (!createFunc)
        return kNoInterface;

    // Nothing may unwind into the host.
    try
    {
        FUnknown* instance = createFunc (context);
        // A create function giving null is taken as out of memory.
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface (_iid, obj);
        // The interface holds its own reference; dropping the creator's one destroys an
        // object that lacks the interface.
        instance->release ();
        // A success code with a null pointer is still treated as a missing interface.
        if (result != kResultOk || !*obj)
        {
            *obj = nullptr;
            return kNoInterface;
        }
    }
    catch (...)
    {
        *obj = nullptr;
        // An exception from the create function or from queryInterface becomes kInternalError
        // instead of reaching the host.
        return kInternalError;
    }
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* /*context*/)
{
    // The host context is ignored.
    return kNotImplemented;
}

} // namespace Steinberg
