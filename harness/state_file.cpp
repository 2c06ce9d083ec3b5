#include "state_file.h"

#include <cstdio>

namespace provask {

bool writeStateFile (const std::wstring& path, const char* bytes, size_t size)
{
    std::FILE* file = _wfopen (path.c_str (), L"wb");
    if (!file)
        return false;
    const size_t written = size > 0 ? std::fwrite (bytes, 1, size, file) : 0;
    // A write that only fails when the buffer goes out is still a failed write. It
    // must be caught here: Wine's fclose reports success after a failed flush.
    bool good = written == size && std::fflush (file) == 0 && std::ferror (file) == 0;
    if (std::fclose (file) != 0)
        good = false;
    return good;
}

bool readStateFile (const std::wstring& path, std::vector<char>& bytes)
{
    bytes.clear ();
    std::FILE* file = _wfopen (path.c_str (), L"rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread (buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert (bytes.end (), buffer, buffer + got);
    const bool good = std::ferror (file) == 0;
    std::fclose (file);
    return good;
}

} // namespace provask
