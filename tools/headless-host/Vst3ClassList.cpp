/*
 * Looks up the factory entry point in a VST3 module that is already in the process and prints what
 * the factory lists. The module path is built from the bundle's name and the architecture folder.
 * The reference to the module is held until the factory has been released, and both steps matter
 * in that order.
 */
#include "Vst3ClassList.h"

#include "HostOutput.h"

#include <dlfcn.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

namespace
{
#if defined(__aarch64__)
constexpr const char* architectureFolder = "aarch64-linux";
#else
constexpr const char* architectureFolder = "x86_64-linux";
#endif

using GetFactoryFunction = Steinberg::IPluginFactory* (*) ();
} // namespace

bool Vst3ClassList::print (const juce::File& bundle)
{
    // A bundle Foo.vst3 on x86-64 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    const auto module = bundle.getChildFile ("Contents").getChildFile (architectureFolder)
                            .getChildFile (bundle.getFileNameWithoutExtension() + ".so");

    // the host loaded the module already; this only takes another reference to it
    void* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
    {
        HostOutput::error ("module not loaded: " + module.getFullPathName());
        return false;
    }

    bool ok = false;
    if (auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory")))
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo info {};
                // A class whose info cannot be read is skipped, so the printed indexes can have
                // gaps.
                if (factory->getClassInfo (i, &info) != Steinberg::kResultOk)
                    continue;
                HostOutput::line ("class", { { "index", juce::String (i) },
                                             { "cid", juce::String::toHexString (info.cid, (int) sizeof (info.cid), 0).toUpperCase() },
                                             { "category", juce::String::fromUTF8 (info.category) },
                                             { "name", juce::String::fromUTF8 (info.name) } });
            }
            factory->release();
            // Reaching the factory is what counts: a factory with no classes is a success too.
            ok = true;
        }
    }

    // Drops only the reference taken above, and only after the factory, whose code lives in the
    // module, is released.
    dlclose (handle);
    if (! ok)
        HostOutput::error ("no plug-in factory in " + module.getFullPathName());
    return ok;
}
