/*
 * Holds Point's one out-of-line piece; its methods are inline in the header.
 */
#include "point.h"

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Point, IObject);
