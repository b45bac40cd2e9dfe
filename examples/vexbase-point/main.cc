// Makes a point, copies it and
// prints what it holds; every reference is released on the way out.
#include <cstdio>

#include "point.h"

int main() {
  auto p = vexbase::Ref<Point>::adopt(Point::create(1, 2));
  auto q = vexbase::Ref<IObject>::adopt(p->copyObject());
  const Point* copy = static_cast<const Point*>(q.get());
  CString name;
  q->printString(name);
  std::printf("%s %d %d\n", static_cast<const char*>(name), copy->x(), copy->y());
  return copy->x() == 1 && copy->y() == 2 ? 0 : 1;
}
