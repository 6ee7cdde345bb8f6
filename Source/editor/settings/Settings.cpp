#include "editor/settings/Settings.h"

Settings::Settings() { setSize (400, 420); }
