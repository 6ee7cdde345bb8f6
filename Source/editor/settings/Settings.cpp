#include "editor/settings/Settings.h"

Settings::Settings (Session*) { setSize (400, 420); }
