// Umbrella header: every class family of vexbase.
#pragma once

#include <vexbase/export.h>
#include <vexbase/framework.h>
#include <vexbase/object.h>
#include <vexbase/values.h>
#include <vexbase/ref.h>
#include <vexbase/forwarditerator.h>
#include <vexbase/collection.h>
#include <vexbase/abset.h>
#include <vexbase/indexedcollection.h>
#include <vexbase/growarray.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/set.h>
