#pragma once

#include "helpers/ArtworkProbe.h"
#include "helpers/ProcessorServer.h"
#include "panels/EquipComp.h"
#include "panels/ModelPanel.h"
#include "panels/frames/FilmStrip.h"
#include "session/Equip.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessivar::test
{
/** Builds a model panel for a unit of a chosen short name and indicator values, renders it off
    screen and reads back, at each element, which image and which frame of it is drawn there
    (the stand-in artwork's frame codes); what reached the stand-in server is the fixture's.
    The panel is built with EquipComp::create, as the title bars build it, and destroyed with
    the probe. Message thread only; the test's artwork is installed first. */
class RenderProbe
{
public:
    /** A unit record of `model` named `shortName` with these indicator values. */
    static std::shared_ptr<Equip> makeUnit (int equipId, const juce::String& model, const juce::String& shortName,
                                            const std::vector<double>& indicators)
    {
        auto unit = Equip::create (equipId, model, shortName, (int) indicators.size());
        for (size_t i = 0; i < indicators.size(); ++i)
            unit->setIndicator ((int) i, indicators[i]);
        return unit;
    }

    /** A panel of the engine over `table`. */
    RenderProbe (ProcessorServer& fixture, std::shared_ptr<Equip> unitRecord, const juce::String& backgroundImage,
                 const ModelTable& table)
        : f (fixture), unit (std::move (unitRecord))
    {
        auto model = EquipComp::create<ModelPanel> (f.context(), unit, backgroundImage, table);
        engine = model.get();
        panel = std::move (model);
        place();
    }

    /** Any panel already built (a factory's). */
    RenderProbe (ProcessorServer& fixture, std::shared_ptr<Equip> unitRecord, std::shared_ptr<EquipComp> built)
        : f (fixture), unit (std::move (unitRecord)), panel (std::move (built))
    {
        engine = dynamic_cast<ModelPanel*> (panel.get());
        place();
    }

    /** Sets indicator values on the unit (entries beyond its size are dropped). */
    void setIndicators (const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            unit->setIndicator ((int) i, values[i]);
    }

    /** Renders the panel; saved as build/test-renders/<name>.png when a name is given. */
    const juce::Image& render (const juce::String& name = {})
    {
        image = snapshot (*panel);
        if (name.isNotEmpty())
            saveRender (image, name);
        return image;
    }

    /** The code the background carries, read where no child covers it: at its centre, else in
        the first free corner cell (none without a background, or with every place covered). */
    std::optional<FrameCode> readBackground() const
    {
        const auto& bg = panel->getBackground();
        for (const auto& cell : plateCodeCells ({ 0, 0, bg.getWidth(), bg.getHeight() }))
        {
            const auto block = codeBlockArea (cell);
            const auto children = panel->getChildren();
            if (std::none_of (children.begin(), children.end(),
                              [&] (auto* c) { return c->isVisible() && c->getBounds().intersects (block); }))
                return readFrameCode (image, cell);
        }
        return std::nullopt;
    }

    /** The code drawn over control row i, read within one frame of its image at its position.
        A disabled control, drawn at half opacity, and one whose centre a child drawn above it
        covers (a knob lying over another), are read from a snapshot of their own. */
    std::optional<FrameCode> readControl (int i) const
    {
        const auto& row = engine->getTable().controls[(size_t) i];
        const auto frames = row.kind == ControlRow::switchCustom ? 2 : row.frames;
        const auto rect = frameRect (row.image, frames, row.x, row.y);
        auto& control = engine->getControl (i);
        if (! control.isEnabled() || coveredFromAbove (control, rect))
            return readFrameCode (snapshot (control), rect.withPosition (0, 0));
        return readAt (rect, false);
    }

    /** The code drawn over meter row i (an image-drawn meter). */
    std::optional<FrameCode> readMeter (int i) const
    {
        const auto& row = engine->getTable().meters[(size_t) i];
        const auto frames = row.kind == MeterRow::led ? 2 : row.frames;
        return readAt (frameRect (row.image, frames, row.x, row.y), row.mirrored);
    }

    /** The SET_CONTROL records the stand-in received for an equipment id. */
    std::vector<std::string> received (int equipId, int control = -1) { return f.controlRecords (equipId, control); }

    ProcessorServer& f;
    std::shared_ptr<Equip> unit;
    std::shared_ptr<EquipComp> panel;
    ModelPanel* engine = nullptr;   // the panel as an engine panel, or null
    juce::Image image;

private:
    void place()
    {
        const auto& bg = panel->getBackground();
        panel->setSize (juce::jmax (1, bg.getWidth()), juce::jmax (1, bg.getHeight()));
        panel->setVisible (true);
    }

    /** Whether a visible child drawn after `c` lies over the middle of `rect`, where the code is. */
    bool coveredFromAbove (juce::Component& c, juce::Rectangle<int> rect) const
    {
        const auto middle = juce::Rectangle<int> (16, 16).withCentre (rect.getCentre());
        const auto index = panel->getIndexOfChildComponent (&c);
        for (int k = index + 1; index >= 0 && k < panel->getNumChildComponents(); ++k)
        {
            const auto* other = panel->getChildComponent (k);
            if (other->isVisible() && other->getBounds().intersects (middle))
                return true;
        }
        return false;
    }

    static juce::Rectangle<int> frameRect (const char* imagePath, int frames, int x, int y)
    {
        const auto strip = FilmStrip::loadInstalled (imagePath);
        return { x, y, strip.getWidth(), strip.getHeight() / juce::jmax (1, frames) };
    }

    std::optional<FrameCode> readAt (juce::Rectangle<int> rect, bool mirrored) const
    {
        if (rect.isEmpty())
            return std::nullopt;
        if (! mirrored)
            return readFrameCode (image, rect);
        // Drawn upside down: flip the element's area back before reading.
        juce::Image upright (juce::Image::ARGB, rect.getWidth(), rect.getHeight(), true);
        for (int y = 0; y < rect.getHeight(); ++y)
            for (int x = 0; x < rect.getWidth(); ++x)
                upright.setPixelAt (x, rect.getHeight() - 1 - y, image.getPixelAt (rect.getX() + x, rect.getY() + y));
        return readFrameCode (upright, upright.getBounds());
    }
};

/** The code an image's frame carries, as the probe reads it. */
inline FrameCode codeOf (const char* imagePath, int frame)
{
    return { artworkTag (equipmentTag (imagePath)), frame };
}
} // namespace tessivar::test
