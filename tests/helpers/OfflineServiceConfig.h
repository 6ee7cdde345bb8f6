#pragma once

#include "settings/ServiceConfig.h"

#include <gtest/gtest.h>

namespace tessivar::test
{
/** Points the maker's web service at a closed port on 127.0.0.1 (in the test's machine-wide
    root), so that a server list made by a test fails its fetch at once and never leaves the
    machine. Call before constructing a Session. */
inline void keepWebServiceLocal()
{
    const auto file = ServiceConfig::getFile();
    if (file.existsAsFile())
        return;
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n"));
}
} // namespace tessivar::test
