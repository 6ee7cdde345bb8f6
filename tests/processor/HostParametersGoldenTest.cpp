// The processor's host parameters, all of them in the host's order, against the reviewed list in
// tests/processor/golden/host-parameters.txt. Hosts save parameters by index, so a change to any
// line is a change every saved project sees.
//
// To write the list again from the code (then review the difference line by line):
//     TESSIVAR_WRITE_GOLDEN=1 build/tests/TessivarTests --gtest_filter='HostParametersGoldenTest.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "helpers/OfflineServiceConfig.h"
#include "processor/MainProcessor.h"

namespace
{
juce::File goldenFile()
{
    return juce::File (TESSIVAR_SOURCE_DIR).getChildFile ("tests/processor/golden/host-parameters.txt");
}

std::string number (float value)
{
    std::ostringstream out;
    out << std::setprecision (7) << value;
    return out.str();
}

juce::String kindOf (const juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (p) != nullptr)
        return "choice";
    if (dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr)
        return "int";
    if (dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr)
        return "float";
    return "other";
}

/** Where the registry lists the parameter: "key#control id", or "-" for none. */
juce::String registryPlaceOf (const ParameterRegistry& registry, const juce::AudioProcessorParameter* p)
{
    juce::String place;
    for (const auto& [key, list] : registry.getAllEquipParams())
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == p)
                place << (place.isEmpty() ? "" : ",") << key << "#" << juce::String ((int) i);
    return place.isEmpty() ? juce::String ("-") : place;
}

/** One line per parameter: index | id | name | kind | start..end step skew | default | registry place. */
juce::StringArray describe (MainProcessor& processor)
{
    juce::StringArray lines;
    const auto& registry = processor.getParameterRegistry();
    for (auto* base : processor.getParameters())
    {
        juce::String line;
        line << base->getParameterIndex() << " | ";
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (base))
        {
            const auto& range = p->getNormalisableRange();
            line << p->paramID << " | " << p->getName (1024) << " | " << kindOf (p) << " | "
                 << number (range.start) << ".." << number (range.end) << " step " << number (range.interval)
                 << " skew " << number (range.skew) << " | " << number (p->convertFrom0to1 (p->getDefaultValue()));
        }
        else
        {
            line << "? | " << base->getName (1024) << " | " << kindOf (base) << " | ? | "
                 << number (base->getDefaultValue());
        }
        line << " | " << registryPlaceOf (registry, base);
        if (! base->isAutomatable())
            line << " | not automatable";
        lines.add (line);
    }
    return lines;
}
} // namespace

TEST (HostParametersGoldenTest, EveryParameterMatchesTheReviewedList)
{
    tessivar::test::keepWebServiceLocal();
    MainProcessor processor (juce::PluginHostType::UnknownHost);
    const auto live = describe (processor);

    if (std::getenv ("TESSIVAR_WRITE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE (goldenFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (goldenFile().replaceWithText (live.joinIntoString ("\n") + "\n"));
        GTEST_SKIP() << "wrote " << goldenFile().getFullPathName() << ": review it before committing";
    }

    ASSERT_TRUE (goldenFile().existsAsFile()) << goldenFile().getFullPathName();
    juce::StringArray golden;
    golden.addLines (goldenFile().loadFileAsString());
    golden.removeEmptyStrings();

    EXPECT_EQ (live.size(), golden.size());
    int differences = 0;
    for (int i = 0; i < juce::jmax (live.size(), golden.size()) && differences < 20; ++i)
    {
        if (live[i] != golden[i])
        {
            ++differences;
            ADD_FAILURE() << "parameter " << i << "\n  live:   " << live[i] << "\n  golden: " << golden[i];
        }
    }
}
