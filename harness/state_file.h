// The reference state file: exactly the bytes of one saved processor state.
#pragma once

#include <string>
#include <vector>

namespace provask {

// Creates or truncates the file and writes the bytes; false when the file cannot
// be opened, written, flushed or closed.
bool writeStateFile (const std::wstring& path, const char* bytes, size_t size);

// Reads the whole file into bytes; false when it cannot be opened or read.
bool readStateFile (const std::wstring& path, std::vector<char>& bytes);

} // namespace provask
