// ObjRef: the reference count and the release and destruction operations.
#include <vexbase/object.h>

#include <climits>

VEXBASE_IMPLEMENT_CLASS(ObjRef, CObject);

short ObjRef::refCntInit = -2;

// A count at the largest value is pinned there: the object can no longer
// know how many references it has, so it lives to the end of the process
// (a leak) rather than being destroyed while references remain.
static_assert(ObjRef::pinnedCount == SHRT_MAX, "the pinned count is the largest count");

ObjRef::ObjRef(short n) : m_refCnt(n) {
  if (n != -2) {
    m_refCnt = n == pinnedCount ? n : static_cast<short>(n + 1);
    refCntInit = -2;
  }
}

// A copy is a new object: its count starts like any other construction.
ObjRef::ObjRef(const ObjRef&) : ObjRef(refCntInit) {}

ObjRef::~ObjRef() = default;

ObjRef& ObjRef::operator=(const ObjRef& src) {
  if (this != &src) m_refCnt = src.m_refCnt;
  return *this;
}

short ObjRef::p_decrRefcnt() {
  if (m_refCnt > 0 && m_refCnt != pinnedCount) --m_refCnt;
  return m_refCnt;
}

void ObjRef::s_incrRefcnt(ObjRef* p) {
  if (p) p->p_incrRefcnt();
}

void ObjRef::s_decrRefcnt(ObjRef* p) {
  if (p) p->p_decrRefcnt();
}

ObjRef* ObjRef::newRef() {
  p_incrRefcnt();
  return this;
}

void* ObjRef::delRef() {
  if (m_refCnt == pinnedCount) return nullptr;
  if (m_refCnt > 0) --m_refCnt;
  if (m_refCnt <= 0) return del(1);
  return nullptr;
}

void ObjRef::delRef(ObjRef*& p) {
  if (p) p = static_cast<ObjRef*>(p->delRef());
}

int ObjRef::dataInit() { return 1; }

void* ObjRef::del(int flag) {
  if (flag == 0)
    clear(1);
  else
    delete this;
  return nullptr;
}
