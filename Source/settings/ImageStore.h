#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <mutex>

/** The decoded images of the plug-in's artwork (installed files and the images compiled in),
    loaded once and shared by every window, panel and list that draws them.

    It stands in for the framework's image cache, which purges itself on a timer: the framework
    deletes that timer when the plug-in is unloaded, on whatever thread the host unloads it from,
    while the timer may still be running. This store has no timer. It exists while something holds
    it (each processor does, through a Holder); the images nothing else uses any more go when the
    last editor closes (releaseUnused) and all of them with the last holder. Without a holder an
    image is decoded on every call and kept by its caller alone.

    @code
    background = ImageStore::fromFile (file);        // invalid when the file is not an image
    logo = ImageStore::fromMemory (data, size);
    @endcode

    Threads: any. One lock inside, never held while an image is decoded. */
class ImageStore
{
public:
    /** The image in `file`, decoded once while the store lives. Invalid for a missing file or one
        that holds no image. */
    static juce::Image fromFile (const juce::File& file);

    /** The image encoded in `size` bytes at `data` (compiled-in data, which stays at its address
        while the plug-in is loaded), decoded once while the store lives. */
    static juce::Image fromMemory (const void* data, int size);

    /** Drops the images that only the store still holds. */
    static void releaseUnused();

    /** How many images the store keeps (0 while nothing holds it). */
    static int numKept();

    /** Keeps the store, and the images in it, alive for as long as it exists. */
    class Holder
    {
    public:
        Holder();
        ~Holder();

    private:
        JUCE_DECLARE_NON_COPYABLE (Holder)
    };

private:
    ImageStore() = default;

    static juce::Image find (const juce::String& key);
    static juce::Image keep (const juce::String& key, const juce::Image& image);

    std::map<juce::String, juce::Image> images;

    JUCE_DECLARE_NON_COPYABLE (ImageStore)
};
