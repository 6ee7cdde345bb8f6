#include "panels/ModelOptions.h"

namespace
{
struct Row
{
    const char* model;
    ModelOptions options;
};

// The reverb unit sends its settings as program blocks, through its own road in the control keeper.
const Row rows[] {
    { "BRIC_M7", { false, false } },
};
} // namespace

ModelOptions ModelOptions::forModel (const juce::String& model)
{
    for (const auto& row : rows)
        if (model == row.model)
            return row.options;
    return {};
}

juce::String ModelOptions::modelOfUnitKey (const juce::String& unitKey)
{
    return unitKey.containsChar ('_') ? unitKey.upToLastOccurrenceOf ("_", false, false) : unitKey;
}
