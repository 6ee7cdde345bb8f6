// headless-host: a command-line VST3 host for tests and batch runs; see HostOptions.h for usage.
#include "HeadlessHost.h"
#include "HostOptions.h"
#include "HostOutput.h"

#include <NoDisplay.h>
#include <WindowManagerAtoms.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << HostOptions::usage() << std::endl;
        return 0;
    }

    HostOptions options;
    if (const auto error = options.parse (args); error.isNotEmpty())
    {
        HostOutput::error (error);
        std::cerr << HostOptions::usage() << std::endl;
        return 2;
    }

    // A run without a window reaches no display, whatever the caller's DISPLAY names.
    if (! options.window)
        setenv ("DISPLAY", NoDisplay::name, 1);

    try
    {
        // Made before the framework opens the display, so the window opens with or without a
        // window manager on it.
        std::unique_ptr<WindowManagerAtoms> atoms;
        if (options.window)
            atoms = std::make_unique<WindowManagerAtoms>();
        juce::ScopedJuceInitialiser_GUI juce;
        HeadlessHost host (options);
        return host.run();
    }
    catch (const std::exception& e)
    {
        HostOutput::error (juce::String ("unexpected failure: ") + e.what());
        return 1;
    }
}
