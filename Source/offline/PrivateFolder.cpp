/*
 * Makes a uniquely named folder on first request, hands out newly created files in it under rising
 * numbers, and empties and removes it on destruction. A default File in folder marks that none
 * exists: createFile then gives -1 and the destructor does nothing, so create must succeed first.
 */
#include "offline/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PrivateFolder::~PrivateFolder()
{
    if (folder == juce::File())
        return;

    // Remove what is left without following anything: unlink removes a link itself.
    const auto path = folder.getFullPathName().toStdString();
    if (DIR* dir = ::opendir (path.c_str()))
    {
        while (const dirent* entry = ::readdir (dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlinkat (::dirfd (dir), name.c_str(), 0);
        }
        ::closedir (dir);
    }
    ::rmdir (path.c_str());
}

bool PrivateFolder::create()
{
    if (folder != juce::File())
        return true;

    std::string base = "/tmp";
    if (const char* tmp = std::getenv ("TMPDIR"); tmp != nullptr && *tmp != 0)
        base = tmp;
    // "/var/tmp//" becomes "/var/tmp", while a lone "/" stays because one character is always
    // kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // mkdtemp writes the chosen name over the six X characters in place, so pattern then holds the
    // real path.
    std::string pattern = base + "/tessivar-offline-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return false;
    ::chmod (pattern.c_str(), 0700); // mkdtemp makes it 0700; said again against an odd umask default
    folder = juce::File (juce::String (pattern));
    return true;
}

int PrivateFolder::createFile (const juce::String& stem, const juce::String& extension, juce::File& made)
{
    if (folder == juce::File())
        return -1;

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        // The number rises with each attempt, so a taken name is not tried again.
        const auto candidate = folder.getChildFile (stem + juce::String (nextNumber++) + extension);
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            made = candidate;
            return fd;
        }
        // These two errors mean the name is taken; another error would not go away with a new
        // number.
        if (errno != EEXIST && errno != ELOOP)
            return -1;
    }
    return -1;
}
