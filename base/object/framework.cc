// Framework services: the root class, class records and their registration,
// the allocation-failure test hook, CString and CException.
#include <vexbase/framework.h>
#include <vexbase/object.h>

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "speed_paths.h"
#include "vexbase_testing.h"

namespace {

// Head of the list of run-time classes (records are chained through nextClass).
CRuntimeClass* g_firstClass = nullptr;

#if defined(VEXBASE_TEST_HOOKS)
// One allocation counter of the test hook.
struct FailPoint {
  unsigned long count = 0;
  // Counted from 1; 0 disarms the failure but not the counting.
  unsigned long failAt = 0;
  bool sticky = false;

  // Restarting the count makes nth relative to this call. Arming with 0 therefore serves as a dry
  // run: the count afterwards tells how many allocations an operation asks for.
  void arm(unsigned long nth, bool stick) {
    count = 0;
    failAt = nth;
    sticky = stick;
  }
  bool fails() {
    ++count;
    if (failAt == 0) return false;
    // With failAt 2, a sticky point fails the 2nd request and every later one, a non-sticky point
    // the 2nd alone.
    return sticky ? count >= failAt : count == failAt;
  }
};

// Creations and strings count separately, so a string operation does not shift which creation is
// the nth.
FailPoint g_createFail;
FailPoint g_stringFail;

bool stringAllocFails() { return g_stringFail.fails(); }
#else
bool stringAllocFails() { return false; }
#endif

// Runs a string operation; memory exhaustion becomes the framework exception.
template <class F>
void guarded(F&& op) {
  // Tested before op runs, so an injected failure leaves the target string untouched.
  if (stringAllocFails()) throw CException::memoryException();
  try {
    op();
  } catch (const std::bad_alloc&) {
    throw CException::memoryException();
  } catch (const std::length_error&) {
    throw CException::memoryException();
  }
}

}  // namespace

#if defined(VEXBASE_TEST_HOOKS)
void vexbaseFailCreateAt(unsigned long nth, bool sticky) { g_createFail.arm(nth, sticky); }
unsigned long vexbaseCreateCount() { return g_createFail.count; }
bool vexbaseTestAllocFails() { return g_createFail.fails(); }
void vexbaseFailStringAt(unsigned long nth, bool sticky) { g_stringFail.arm(nth, sticky); }
#endif

// --- CRuntimeClass --------------------------------------------------------

CObject* CRuntimeClass::createObject() const {
  // A record without a constructor function cannot be instantiated and yields null, as do failed
  // memory and a throwing constructor; the caller cannot tell these apart.
  if (!construct || objectSize <= 0) return nullptr;
  void* p = vexbase::detail::objectMemory(static_cast<std::size_t>(objectSize));
  if (!p) return nullptr;
  try {
    construct(p);
  } catch (...) {
    // A constructor that throws yields no object, and its memory goes back.
    ::operator delete(p);
    return nullptr;
  }
  // The cast from void* adjusts nothing, so the CObject part must lie at the very start of the
  // constructed object.
  return static_cast<CObject*>(p);
}

// A class counts as derived from itself; a null base matches nothing.
bool CRuntimeClass::isDerivedFrom(const CRuntimeClass* base) const {
  if (!base) return false;
  for (const CRuntimeClass* c = this; c; c = c->baseClass ? c->baseClass() : nullptr) {
    if (c == base) return true;
  }
  return false;
}

CRuntimeClass* CRuntimeClass::firstClass() { return g_firstClass; }

void CRuntimeClass::registerClass(CRuntimeClass* c) {
  if (!c) return;
  for (CRuntimeClass* r = g_firstClass; r; r = r->nextClass) {
    // Linking a record twice would corrupt the chain: registering the current head again would set
    // its nextClass to itself, and every walk would loop forever.
    if (r == c) return;
  }
  c->nextClass = g_firstClass;
  g_firstClass = c;
}

// --- CObject ----------------------------------------------------------------

CRuntimeClass CObject::classCObject = {
    "CObject", static_cast<std::int32_t>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr, nullptr};
static const vexbase::ClassRegistrar vexbaseRegistrar_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(void*) {}
void CObject::AssertValid() const {}
void CObject::Dump(void*) const {}

bool CObject::IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->isDerivedFrom(c); }

// --- CException -------------------------------------------------------------

CException::~CException() = default;

// The object may be gone on return. The flag protects exceptions that delete must not touch, such
// as one with static storage.
void CException::Delete() {
  if (m_autoDelete) delete this;
}

CException* CException::memoryException() {
  // Preallocated: throwing it needs no memory.
  static CException outOfMemory(false);
  return &outOfMemory;
}

// --- CString ----------------------------------------------------------------

CString::CString(const char* s) {
  guarded([&] { m_text = s ? s : ""; });
}
CString::CString(const CString& s) {
  guarded([&] { m_text = s.m_text; });
}
CString::~CString() = default;

CString& CString::operator=(const char* s) {
  guarded([&] { m_text = s ? s : ""; });
  return *this;
}

CString& CString::operator=(const CString& s) {
  // Self-assignment skips guarded altogether, so it neither throws nor counts as a string
  // operation.
  if (this != &s) guarded([&] { m_text = s.m_text; });
  return *this;
}

CString& CString::operator+=(const char* s) {
  if (s) guarded([&] { m_text += s; });
  return *this;
}

CString& CString::operator+=(const CString& s) {
  guarded([&] { m_text += s.m_text; });
  return *this;
}

void CString::Format(const char* fmt, ...) {
  if (!fmt) {
    m_text.clear();
    return;
  }
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy, ended on every way
  // out.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    m_text.clear();
    return;
  }
  std::string out;
  try {
    // One extra char for the terminator vsnprintf writes: "%d" with 42 gives n = 2, a buffer of 3,
    // then a final length of 2.
    guarded([&] { out.resize(static_cast<std::size_t>(n) + 1); });
  } catch (...) {
    va_end(again);
    throw;
  }
  // Written to a separate buffer because an argument may point into m_text; it also keeps the old
  // text when the allocation above throws.
  std::vsnprintf(out.data(), out.size(), fmt, again);
  va_end(again);
  out.resize(static_cast<std::size_t>(n));
  m_text.swap(out);
}
