// Umbrella header: every class family of vexbase.
#pragma once

#include <vexbase/export.h>
