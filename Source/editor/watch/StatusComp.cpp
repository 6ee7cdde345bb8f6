#include "editor/watch/StatusComp.h"

StatusComp::StatusComp (Session*) {}
