#include "settings/ImageStore.h"

namespace
{
// Plain statics, so that nothing here has to be destroyed when the library unloads: the store
// itself goes with its last holder.
std::mutex storeLock;
ImageStore* store = nullptr;
int holders = 0;
} // namespace

ImageStore::Holder::Holder()
{
    const std::lock_guard<std::mutex> l (storeLock);
    if (holders++ == 0)
        store = new ImageStore();
}

ImageStore::Holder::~Holder()
{
    ImageStore* gone = nullptr;
    {
        const std::lock_guard<std::mutex> l (storeLock);
        if (--holders == 0)
            gone = std::exchange (store, nullptr);
    }
    delete gone; // the images are freed outside the lock
}

juce::Image ImageStore::find (const juce::String& key)
{
    const std::lock_guard<std::mutex> l (storeLock);
    if (store != nullptr)
        if (const auto it = store->images.find (key); it != store->images.end())
            return it->second;
    return {};
}

juce::Image ImageStore::keep (const juce::String& key, const juce::Image& image)
{
    if (! image.isValid())
        return image;
    const std::lock_guard<std::mutex> l (storeLock);
    if (store == nullptr)
        return image;
    // Another thread may have decoded the same image meanwhile: every caller gets the one kept.
    return store->images.emplace (key, image).first->second;
}

juce::Image ImageStore::fromFile (const juce::File& file)
{
    // A file written again (new artwork installed) is a new image.
    const auto key = "file:" + file.getFullPathName() + ":" + juce::String (file.getLastModificationTime().toMilliseconds()) + ":"
                     + juce::String (file.getSize());
    if (auto image = find (key); image.isValid())
        return image;
    return keep (key, juce::ImageFileFormat::loadFrom (file));
}

juce::Image ImageStore::fromMemory (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    const auto key = "data:" + juce::String::toHexString ((juce::pointer_sized_int) data) + ":" + juce::String (size);
    if (auto image = find (key); image.isValid())
        return image;
    return keep (key, juce::ImageFileFormat::loadFrom (data, (size_t) size));
}

void ImageStore::releaseUnused()
{
    std::vector<juce::Image> unused; // freed outside the lock
    {
        const std::lock_guard<std::mutex> l (storeLock);
        if (store == nullptr)
            return;
        for (auto it = store->images.begin(); it != store->images.end();)
        {
            if (it->second.getReferenceCount() <= 1)
            {
                unused.push_back (std::move (it->second));
                it = store->images.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
}

int ImageStore::numKept()
{
    const std::lock_guard<std::mutex> l (storeLock);
    return store != nullptr ? (int) store->images.size() : 0;
}
