// Placeholder until the object model lands.
#include <vexbase/export.h>
VEXBASE_API int vexbase_placeholder() { return 0; }
