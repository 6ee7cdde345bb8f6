#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The RND_MBC model: a two-channel compressor.
    Gives the host parameters of "RND_MBC_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "RND_MBC/mbc_bg.jpg": fifteen controls, two ladders of 22 lamps lit from the bits
    of their values' magnitudes and two highest-bit meters, all repainted only when they change.
    Its own: the Silk switch takes clicks only while the Transformer switch is on (its parameter
    still moves and is still sent), and while Transformer is off the "RND_MBC/button_off.png"
    cover is drawn over it. */
class RND_MBC : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    RND_MBC (const PanelContext& context, std::shared_ptr<Equip> unit);
    ~RND_MBC() override;

    //==============================================================================
    // [message]
    /** The Transformer switch enables or disables the Silk switch and repaints the panel (a
        click, or its parameter's change from the host); then the engine's handling. */
    void buttonClicked (juce::Button* button) override;

    /** The cover over the Silk switch while the Transformer switch is off. */
    void paintOverChildren (juce::Graphics& g) override;

    /** Meter indices of the table. */
    enum { leftLadder, rightLadder, leftMeter, rightMeter };

private:
    bool transformerOn() const;

    juce::Image overlay;   // invalid without the installed image: nothing is drawn
};
