#include "value_text.h"

#include <charconv>
#include <cstddef>
#include <cwctype>

#include "pluginterfaces/base/fstrdefs.h"

namespace vk {

using Steinberg::Vst::TChar;

namespace {

bool isDigit(TChar c) { return c >= STR16('0') && c <= STR16('9'); }

const TChar* skipSpace(const TChar* s)
{
    while (*s && std::iswspace(static_cast<wint_t>(*s)))
        ++s;
    return s;
}

const TChar* skipDigits(const TChar* s)
{
    while (isDigit(*s))
        ++s;
    return s;
}

// The rest of `s` after `word`, or null when `s` does not start with it.
const TChar* after(const TChar* s, const TChar* word)
{
    for (; *word; ++s, ++word) {
        if (*s != *word)
            return nullptr;
    }
    return s;
}

// Whether nothing but white space follows.
bool atEnd(const TChar* s) { return !*skipSpace(s); }

// The end of the number that starts at `s`, or null when none does. Only the
// decimal form passes: no hexadecimal, no "inf" and no "nan".
const TChar* numberEnd(const TChar* s)
{
    if (*s == STR16('+') || *s == STR16('-'))
        ++s;
    const TChar* integer = s;
    s = skipDigits(s);
    bool digits = s != integer;
    if (*s == STR16('.')) {
        const TChar* fraction = s + 1;
        s = skipDigits(fraction);
        digits = digits || s != fraction;
    }
    if (!digits)
        return nullptr;
    if (*s == STR16('e') || *s == STR16('E')) {
        const TChar* exponent = s + 1;
        if (*exponent == STR16('+') || *exponent == STR16('-'))
            ++exponent;
        const TChar* end = skipDigits(exponent);
        if (end != exponent)
            s = end;
    }
    return s;
}

// Converts the checked number, whatever the C locale; false when a double
// cannot hold it.
bool convert(const TChar* begin, const TChar* end, double& value)
{
    if (*begin == STR16('+')) // from_chars takes a minus only
        ++begin;
    char ascii[128];
    if (end - begin >= static_cast<std::ptrdiff_t>(sizeof ascii))
        return false;
    char* out = ascii;
    for (const TChar* c = begin; c != end; ++c)
        *out++ = static_cast<char>(*c);
    const std::from_chars_result result = std::from_chars(ascii, out, value);
    return result.ec == std::errc() && result.ptr == out;
}

} // namespace

bool readValueText(const TChar* text, const TChar* units, bool isSwitch, double& plain)
{
    if (!text)
        return false;
    const TChar* s = skipSpace(text);

    // The words the SDK shows for a switch.
    if (isSwitch) {
        if (const TChar* rest = after(s, STR16("On")); rest && atEnd(rest)) {
            plain = 1.0;
            return true;
        }
        if (const TChar* rest = after(s, STR16("Off")); rest && atEnd(rest)) {
            plain = 0.0;
            return true;
        }
    }

    const TChar* end = numberEnd(s);
    if (!end)
        return false;
    const TChar* rest = skipSpace(end);
    if (units && *units && *rest) {
        rest = after(rest, units);
        if (!rest)
            return false;
    }
    double value = 0.0;
    if (!atEnd(rest) || !convert(s, end, value))
        return false;
    plain = value;
    return true;
}

} // namespace vk
