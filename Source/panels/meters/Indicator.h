#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

/** A needle meter, bar meter or multi-state lamp of a model panel, drawn from a film strip of N
    frames (an installed image). The model sets it from an indicator value with setValue, or it
    follows a host parameter by itself. Never dimmed when disabled. Owned by its model panel;
    the followed parameter belongs to the processor and outlives it.

    Threads: everything runs on the message thread except parameterValueChanged, which the
    framework calls on whichever thread changed the parameter (the host's audio thread for
    automation). That call only stores the frame in an atomic and, off the message thread,
    triggers a pre-allocated asynchronous update that repaints on the message thread; posting it
    takes the message queue's lock for a moment (once per pending update).

    Over a panel background that covers it, the owning panel says so with setOverOpaqueParent:
    the indicator then paints that part of the background itself and is opaque, so that a new
    frame repaints the indicator alone (see OverParent). */
class Indicator : public juce::Component,
                  public juce::AudioProcessorParameter::Listener,
                  private juce::AsyncUpdater
{
public:
    /** `image` is the strip's path relative to the equipment image folder. With a parameter the
        indicator listens to it and shows its current value at once. [message] */
    Indicator (int index, juce::String image, int frames, juce::AudioProcessorParameter* parameter);
    ~Indicator() override;

    /** Shows a value from 0 to 1: frame round ((N - 1) * value); values outside are clamped,
        not-a-number shows frame 0. Repaints when the frame changes. [message] */
    void setValue (float value);

    /** Shows frame k (limited to the strip); repaints when the frame changes. [message] */
    void setFrame (int k);

    /** The position of the shown value in the unit's indicator list. */
    int index = 0;

    /** The frame shown. [any] */
    int getCurrentFrame() const noexcept { return currentFrame.load(); }
    int getNumFrames() const noexcept { return numFrames; }

    /** Told by the panel, which must be the parent, whenever the indicator's bounds or the
        panel's picture change: true when the panel's own paint covers the indicator's bounds with
        opaque pixels. Takes effect only with nothing else beneath it. [message] */
    void setOverOpaqueParent (bool covered);

    void paint (juce::Graphics& g) override;

    /** [any] (see the class comment) */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    void showFrame (int frame);
    void handleAsyncUpdate() override;

    juce::Image image;
    int frameHeight = 0;
    int frameWidth = 0;
    int numFrames = 1;
    std::atomic<int> currentFrame { 0 };
    std::vector<juce::Image> frames;
    juce::AudioProcessorParameter* parameter = nullptr;
    bool overParent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Indicator)
};
