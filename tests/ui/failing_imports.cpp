#include "failing_imports.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Shared with the dispatch code below, which reads and writes them directly.
extern "C" {
volatile uint64_t vk_fi_calls = 0;
volatile uint64_t vk_fi_fail_first = UINT64_MAX; // first > last: none fails
volatile uint64_t vk_fi_fail_last = 0;
volatile uint64_t vk_fi_fail_value = 0;
volatile uint64_t vk_fi_failures = 0;
void* volatile vk_fi_last_failed = nullptr; // the failed call's entry
uintptr_t* volatile vk_fi_sites = nullptr;
volatile uint64_t vk_fi_sites_first = 0; // the call number noted in vk_fi_sites[0]
volatile uint64_t vk_fi_sites_capacity = 0;
void vk_fi_dispatch();
}

// Entered from a stub with r10 = the function's entry and the caller's
// arguments and stack as they were at the call. Touches only rax, r10, r11 and
// flags; rax is the return register and the other two are scratch at any call,
// so forwarding with a tail jump hands the function exactly the caller's call.
// The call site is copied by push and pop, which write only below rsp, where
// the x64 ABI keeps nothing.
asm(R"(
    .text
    .globl vk_fi_dispatch
    .p2align 4
vk_fi_dispatch:
    .intel_syntax noprefix
    mov eax, 1
    lock xadd qword ptr [rip + vk_fi_calls], rax
    lea r11, [rax + 1]
    mov rax, r11
    sub rax, qword ptr [rip + vk_fi_sites_first]
    cmp rax, qword ptr [rip + vk_fi_sites_capacity]
    jae 1f
    shl rax, 3
    add rax, qword ptr [rip + vk_fi_sites]
    push qword ptr [rsp]
    pop qword ptr [rax]
1:
    cmp r11, qword ptr [rip + vk_fi_fail_first]
    jb 2f
    cmp r11, qword ptr [rip + vk_fi_fail_last]
    ja 2f
    mov qword ptr [rip + vk_fi_last_failed], r10
    lock inc qword ptr [rip + vk_fi_failures]
    mov rax, qword ptr [rip + vk_fi_fail_value]
    ret
2:
    jmp qword ptr [r10]
    .att_syntax prefix
)");

namespace editor_test {

namespace {

bool live = false;

// Room for mov r10, imm64; mov r11, imm64; jmp r11 (23 bytes).
constexpr size_t kStubSize = 32;

void writeSlot(void** slot, void* value)
{
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old))
        throw std::runtime_error("FailingImports: cannot unprotect an import slot");
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

} // namespace

FailingImports::FailingImports(const char* dll, std::vector<std::string> only)
{
    if (live)
        throw std::logic_error("FailingImports: one instance at a time");
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         directory.VirtualAddress != 0 && d->Name != 0; ++d) {
        // Without the name table the bound slots cannot be told apart.
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0)
            continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal))
                continue;
            const char* name =
                reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
                continue;
            auto* slot = reinterpret_cast<void**>(&slots->u1.Function);
            entries.push_back({*slot, name, slot});
        }
    }

    if (!entries.empty()) {
        const size_t size = entries.size() * kStubSize;
        stubs = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!stubs)
            throw std::runtime_error("FailingImports: cannot allocate the stubs");
        void* dispatch = reinterpret_cast<void*>(&vk_fi_dispatch);
        for (size_t i = 0; i < entries.size(); ++i) {
            unsigned char* stub = stubs + i * kStubSize;
            const Entry* entry = &entries[i];
            stub[0] = 0x49, stub[1] = 0xBA;
            std::memcpy(stub + 2, &entry, 8);
            stub[10] = 0x49, stub[11] = 0xBB;
            std::memcpy(stub + 12, &dispatch, 8);
            stub[20] = 0x41, stub[21] = 0xFF, stub[22] = 0xE3;
        }
        DWORD old = 0;
        VirtualProtect(stubs, size, PAGE_EXECUTE_READ, &old);
        FlushInstructionCache(GetCurrentProcess(), stubs, size);
    }

    failNone();
    vk_fi_sites_capacity = 0;
    vk_fi_failures = 0;
    vk_fi_last_failed = nullptr;
    for (size_t i = 0; i < entries.size(); ++i)
        writeSlot(entries[i].slot, stubs + i * kStubSize);
    // Calls that patching made through slots already patched are not the test's.
    vk_fi_calls = 0;
    live = true;
}

FailingImports::~FailingImports()
{
    for (const Entry& entry : entries)
        writeSlot(entry.slot, entry.original);
    failNone();
    vk_fi_sites_capacity = 0;
    vk_fi_last_failed = nullptr;
    if (stubs)
        VirtualFree(stubs, 0, MEM_RELEASE);
    live = false;
}

uint64_t FailingImports::calls() const { return vk_fi_calls; }

void FailingImports::failCalls(uint64_t first, uint64_t last, uint64_t value)
{
    vk_fi_fail_first = UINT64_MAX;
    vk_fi_fail_value = value;
    vk_fi_fail_last = last;
    vk_fi_fail_first = first;
}

void FailingImports::failNone()
{
    vk_fi_fail_first = UINT64_MAX;
    vk_fi_fail_last = 0;
}

uint64_t FailingImports::failures() const { return vk_fi_failures; }

std::string FailingImports::lastFailedName() const
{
    const auto* entry = static_cast<const Entry*>(vk_fi_last_failed);
    return entry ? entry->name : "";
}

void FailingImports::recordSites(size_t capacity)
{
    vk_fi_sites_capacity = 0;
    siteBuffer.assign(capacity, 0);
    vk_fi_sites = siteBuffer.data();
    vk_fi_sites_first = vk_fi_calls + 1;
    vk_fi_sites_capacity = capacity;
}

std::vector<uintptr_t> FailingImports::sites() const
{
    const uint64_t noted = std::min<uint64_t>(vk_fi_calls - (vk_fi_sites_first - 1), siteBuffer.size());
    return {siteBuffer.begin(), siteBuffer.begin() + static_cast<ptrdiff_t>(noted)};
}

size_t FailingImports::patchedFunctions() const { return entries.size(); }

} // namespace editor_test
