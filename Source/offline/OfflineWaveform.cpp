// The waveform overview: its geometry, and the engine's two rebuilds of it, from the upload
// channels' raw files when the server holds the whole upload and from the result channels'
// points when processing has finished.
#include "offline/OfflineWaveform.h"

#include "offline/Offline.h"
#include "offline/OfflineChanIn.h"

namespace OfflineWaveform
{
Bands Bands::forChannels (int channels, int height) noexcept
{
    Bands b;
    b.band = channels == 1 ? height : height / 2;
    b.half = b.band / 2;
    b.scale = (float) b.half;
    return b;
}

void addChannel (juce::Path& path, const Points& points, int width, float centre, float scale)
{
    if (points.empty())
        return;
    path.startNewSubPath (0.0f, centre - points[0].second * scale);
    path.lineTo (0.0f, centre - points[0].first * scale);
    for (size_t i = 0; i < points.size() && (int) i < width; ++i)
    {
        const auto x = (float) i;
        path.lineTo (x, centre - points[i].second * scale);
        path.lineTo (x, centre - points[i].first * scale);
    }
}
} // namespace OfflineWaveform

void Offline::updateCapturedPath()
{
    // The raw files are read in slices on this thread; the channels stay while the list is held.
    std::shared_ptr<const ChanList> chans;
    {
        const juce::ScopedLock sl (chanLock);
        chans = outChans;
    }
    const int width = displayWidth.load(), height = displayHeight.load();

    juce::Path made;
    if (width > 0 && height > 0 && chans != nullptr && ! chans->empty())
    {
        const auto bands = OfflineWaveform::Bands::forChannels ((int) chans->size(), height);
        for (size_t i = 0; i < chans->size(); ++i)
            OfflineWaveform::addChannel (made, (*chans)[i]->getMinMax (width), width, bands.centreOf ((int) i), bands.scale);
    }

    const juce::ScopedLock sl (pathLock);
    waveformPath.swapWithPath (made);
}

void Offline::updateProcessedPath()
{
    std::vector<OfflineWaveform::Points> channels;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        for (const auto& chan : inChans)
            channels.push_back (chan->points);
    }
    const int width = displayWidth.load(), height = displayHeight.load();

    juce::Path made;
    if (width > 0 && height > 0 && ! channels.empty())
    {
        // A channel with fewer than three points is left out, and the next takes its band.
        const auto bands = OfflineWaveform::Bands::forChannels ((int) channels.size(), height);
        int drawn = 0;
        for (const auto& points : channels)
            if (points.size() >= 3)
                OfflineWaveform::addChannel (made, points, width, bands.centreOf (drawn++), bands.scale);
    }

    const juce::ScopedLock sl (pathLock);
    waveformPath.swapWithPath (made);
}
