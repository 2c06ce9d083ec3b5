// Makes chosen calls of a DLL's real functions fail, for tests that show what
// the editor keeps when GDI+ or GDI refuses once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace editor_test {

// Routes this program's calls of a DLL's functions, through its import table,
// via a thunk that counts them, notes where each was made, and makes chosen
// ones fail: a failing call does not reach the function and returns `value`.
// Calls from other modules (the DLLs themselves) are not seen.
// One instance at a time.
class FailingImports {
public:
    // Every function this program imports by name from `dll` (name compared
    // without case), or only the functions named.
    explicit FailingImports(const char* dll, std::vector<std::string> only = {});
    ~FailingImports(); // puts the import table back
    FailingImports(const FailingImports&) = delete;
    FailingImports& operator=(const FailingImports&) = delete;

    uint64_t calls() const; // calls made since construction
    // Calls numbered first to last (1 = the first call since construction) fail.
    void failCalls(uint64_t first, uint64_t last, uint64_t value);
    void failNone();
    uint64_t failures() const;          // calls that failed so far
    std::string lastFailedName() const; // the function of the last failed call, else ""
    // From now on, the return address of each call (its call site) is noted,
    // up to `capacity` calls; sites()[i] is the site of call number from + i,
    // where `from` is calls() at the time recordSites was called.
    void recordSites(size_t capacity);
    std::vector<uintptr_t> sites() const;
    size_t patchedFunctions() const;

private:
    struct Entry {
        void* original; // first: the thunk jumps through it
        const char* name;
        void** slot; // in the import table
    };

    std::vector<Entry> entries; // never grows once stubs point into it
    std::vector<uintptr_t> siteBuffer;
    unsigned char* stubs = nullptr;
};

} // namespace editor_test
