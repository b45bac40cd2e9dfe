// AbSet: the owned contents object and the element counter of keyed sets.
#include <vexbase/abset.h>

VEXBASE_IMPLEMENT_CLASS(AbSet, Collection);

AbSet::AbSet() = default;

// The subclass that stored a contents object releases it in its own clear.
AbSet::~AbSet() = default;

void AbSet::clear(int flag) {
  if (flag != 0) Collection::clear(flag);
}

int AbSet::dataInit() { return 1; }

IObject* AbSet::setContents(IObject* p) {
  if (contents_ != nullptr) contents_->delRef();
  contents_ = p;
  return p;
}

void AbSet::delContents() { ObjRef::delRef(contents_); }
