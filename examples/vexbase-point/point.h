// An application class derived from IObject, as the README shows it.
#pragma once

#include <vexbase/vexbase.h>

class Point : public IObject {
  VEXBASE_DECLARE_CLASS(Point)
 public:
  static Point* create(int x, int y) {
    auto* p = static_cast<Point*>(newObject(&classPoint));  // count 1, dataInit run
    p->m_x = x;
    p->m_y = y;
    return p;
  }
  const IObject* copyFrom(const IObject* src) override {
    if (!IObject::copyFrom(src)) return nullptr;  // kind-of check, then clear(1)
    m_x = static_cast<const Point*>(src)->m_x;
    m_y = static_cast<const Point*>(src)->m_y;
    return src;
  }
  void clear(int flag) override {
    m_x = m_y = 0;
    if (flag) IObject::clear(flag);
  }
  int x() const { return m_x; }
  int y() const { return m_y; }

 protected:
  Point() = default;
  ~Point() override { Point::clear(0); }

 private:
  int m_x = 0, m_y = 0;
};
