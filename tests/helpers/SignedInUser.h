#pragma once

#include "helpers/PrivateSecretService.h"
#include "helpers/WebServiceStandIn.h"
#include "settings/ServiceConfig.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace tessivar::test
{
/** What a sign-in by the built plug-in needs beside the stand-ins, for the test's lifetime: the
    stand-in's test CA trusted, then a private Secret Service running. A test skips when either
    is missing.

        SignInServices services;
        if (! services.isReady())
            GTEST_SKIP() << services.why; */
struct SignInServices
{
    SignInServices()
    {
        if (! WebServiceStandIn::ensureTrustedCa (why))
            return;
        keyring.emplace();
        if (! keyring->isReady())
            why = keyring->problem();
    }

    bool isReady() const { return why.empty(); }

    std::string why;
    std::optional<PrivateSecretService> keyring;
};

/** The web service stand-in with one account whose server list names the stand-in audio server
    at `port`, pointed to by the service file, and the tree of a user file that signs the
    account in to that server (the list's first, the shortest buffering delay, no idle
    time-out). A test adds its own settings to `settings`, then writes `user`.

        SignedInUser signedIn ("window@example.org", "window-secret-1", server.getPort());
        ASSERT_TRUE (signedIn.web.isRunning());
        writeUserFile (signedIn.user.toString()); */
struct SignedInUser
{
    SignedInUser (const juce::String& email, const juce::String& password, int port)
        : web ("{\"accounts\": {\"" + email + "\": \"" + password + "\"}, \"server_replies\": [{\"lines\": ["
               + (ServiceConfig::defaults().maker.name + ",127.0.0.1," + juce::String (port) + ",euphonix").quoted()
               + "]}]}"),
          settings (*user.createNewChildElement ("settings"))
    {
        if (web.isRunning())
            web.writeServiceConfig();
        settings.setAttribute ("email", email);
        settings.setAttribute ("password", juce::Base64::toBase64 (password));
        settings.setAttribute ("server", 0);
        settings.setAttribute ("delaySize", 1);
        settings.setAttribute ("enableIdleTimeout", "no");
        auto* info = user.createNewChildElement ("serverListings")->createNewChildElement ("serverInfo");
        info->setAttribute ("name", ServiceConfig::defaults().maker.name);
        info->setAttribute ("ipAddr", "127.0.0.1");
        info->setAttribute ("port", port);
        info->setAttribute ("converter", "euphonix");
    }

    WebServiceStandIn web;
    juce::XmlElement user { "user" };
    juce::XmlElement& settings;
};
} // namespace tessivar::test
