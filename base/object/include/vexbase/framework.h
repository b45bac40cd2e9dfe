// Framework services of vexbase: the root class of every object, run-time
// class records, the text type and the exception type of string operations.
#pragma once

#include <vexbase/export.h>

#include <cstdint>
#include <string>

class CObject;

/// Run-time class record: one static instance per class, describing the class
/// at run time. The layout is fixed; records are constant-initialised and
/// entered in the list of run-time classes when the library or program that
/// defines them is loaded.
struct VEXBASE_API CRuntimeClass {
  const char* className;          ///< the class's own name
  std::int32_t objectSize;        ///< bytes of one instance
  unsigned int schema;            ///< 0xFFFF: not serialisable
  void (*construct)(void* p);     ///< builds a default instance at p; null when abstract
  CRuntimeClass* (*baseClass)();  ///< the base class's record; null ends the chain
  CRuntimeClass* nextClass;       ///< registration chain, filled at load

  /// Allocates objectSize bytes and constructs a default instance there.
  /// Null when the class is abstract or memory runs out; never throws.
  CObject* createObject() const;

  /// True when this record is \p base or derives from it.
  bool isDerivedFrom(const CRuntimeClass* base) const;

  /// The first record of the registration list (the last one registered).
  static CRuntimeClass* firstClass();

  /// Enters \p c in the registration list once; later calls for the same
  /// record do nothing.
  static void registerClass(CRuntimeClass* c);
};

/// Root of every framework object: the run-time class and three hooks that do
/// nothing (serialisation and two diagnostics).
class VEXBASE_API CObject {
 public:
  static CRuntimeClass classCObject;

  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();
  /// Serialisation hook; nothing in the library is serialisable.
  virtual void Serialize(void* archive);
  /// Diagnostic hook: checks the object's invariants (does nothing).
  virtual void AssertValid() const;
  /// Diagnostic hook: writes the object to a dump context (does nothing).
  virtual void Dump(void* context) const;

  /// True when the object's class is \p c or derives from it.
  bool IsKindOf(const CRuntimeClass* c) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

/// Exception thrown (by pointer) when a string operation runs out of memory.
/// Release a caught exception with Delete(); the shared out-of-memory
/// instance ignores it.
class VEXBASE_API CException {
 public:
  explicit CException(bool autoDelete = true) : m_autoDelete(autoDelete) {}
  virtual ~CException();
  /// Deletes the exception unless it is a shared static instance.
  void Delete();
  /// The static instance thrown when memory runs out.
  static CException* memoryException();

 private:
  bool m_autoDelete;
};

/// Text type of printString and commaDelimited. Every operation that can
/// allocate throws a CException* (and changes nothing) when memory runs out.
class VEXBASE_API CString {
 public:
  CString() = default;
  CString(const char* s);  // NOLINT: implicit like the C string it wraps
  CString(const CString& s);
  CString(CString&&) noexcept = default;
  ~CString();

  /// Replaces the text by \p s (null counts as empty).
  CString& operator=(const char* s);
  CString& operator=(const CString& s);
  CString& operator=(CString&&) noexcept = default;
  /// Appends \p s (null appends nothing).
  CString& operator+=(const char* s);
  CString& operator+=(const CString& s);

  /// Replaces the text by the printf-style formatting of \p fmt.
  void Format(const char* fmt, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  operator const char*() const { return m_text.c_str(); }  // NOLINT
  const std::string& str() const { return m_text; }

  friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }

 private:
  std::string m_text;
};
