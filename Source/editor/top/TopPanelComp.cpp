#include "editor/top/TopPanelComp.h"

TopPanelComp::TopPanelComp (Session*) {}
