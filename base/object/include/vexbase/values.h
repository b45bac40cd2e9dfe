// Value objects: the nil singleton, boxed integers, uncounted object
// pointers and key/value associations.
#pragma once

#include <vexbase/object.h>

/// The single nil value; the only class whose isNil answers 1.
class VEXBASE_API NilObject : public IObject {
  VEXBASE_DECLARE_CLASS(NilObject)

  int isNil() const override;

  /// The nil singleton, made on first use; its reference belongs to the
  /// library. The first call throws createFailed when it cannot be made.
  static const IObject* getNilObject();

 protected:
  NilObject() = default;
  NilObject(const NilObject&) = default;
  NilObject& operator=(const NilObject&) = default;
  ~NilObject() override;

 private:
  static const IObject* makeNilObject();
  static NilObject* create();

  static const IObject* theNilObject;
};

/// A boxed signed 32-bit integer, ordered by value.
class VEXBASE_API Integer : public IObject {
  VEXBASE_DECLARE_CLASS(Integer)

  /// Throws createFailed when no object can be made.
  static Integer* create(int v);
  int getValue() const { return m_value; }

  int dataInit() override;
  void clear(int flag) override;
  /// Receiver's value minus \p other's as a 32-bit two's-complement
  /// difference that wraps on overflow; 1 for null or non-Integers.
  int cmp(const IObject* other) const override;
  const IObject* copyFrom(const IObject* src) override;
  const IObject* deepCopyFrom(const IObject* src) override;
  /// \p out := the value in decimal.
  void printString(CString& out) const override;
  Integer& operator=(const Integer& src);

 protected:
  Integer() = default;
  Integer(const Integer&) = default;
  ~Integer() override;
  void setValue(int v) { m_value = v; }

 private:
  std::int32_t m_value = 0;
};

/// An uncounted pointer to a library object that compares as that object's
/// address; the held object may be destroyed while the IPointer lives.
class VEXBASE_API IPointer : public IObject {
  VEXBASE_DECLARE_CLASS(IPointer)

  /// Throws createFailed when no object can be made.
  static IPointer* create(const IObject* p);
  const IObject* getObject() const { return m_object; }

  int dataInit() override;
  void clear(int flag) override;
  /// Compares the held address with \p other's held address (an IPointer) or
  /// with \p other's own address, as unsigned numbers.
  int cmp(const IObject* other) const override;
  /// The held object's printString; \p out unchanged when null is held.
  void printString(CString& out) const override;

 protected:
  IPointer() = default;
  IPointer(const IPointer&) = default;
  IPointer& operator=(const IPointer&) = default;
  ~IPointer() override;
  void setObject(const IObject* p) { m_object = p; }

 private:
  const IObject* m_object = nullptr;
};

/// A key/value pair holding one reference to each; compares by its key.
class VEXBASE_API Association : public IObject {
  VEXBASE_DECLARE_CLASS(Association)

  /// Throws createFailed when no object can be made.
  static Association* create(IObject* k, IObject* v);
  IObject* key() const { return m_key; }
  IObject* value() const { return m_value; }
  Association* putKey(IObject* k);
  Association* putValue(IObject* v);

  int dataInit() override;
  void clear(int flag) override;
  /// The key's cmp with \p other's key (an Association) or with \p other.
  /// Without a key, equal to a null argument and below everything else.
  int cmp(const IObject* other) const override;
  /// Shares \p src's key and value.
  const IObject* copyFrom(const IObject* src) override;
  /// Holds copies (copyObject) of \p src's key and value; throws
  /// createFailed when a copy cannot be made.
  const IObject* deepCopyFrom(const IObject* src) override;
  Association& operator=(const Association& src);

 protected:
  Association() = default;
  /// A new association holding its own references to \p src's key and value.
  Association(const Association& src);
  ~Association() override;
  int init(IObject* k, IObject* v);

 private:
  IObject* m_key = nullptr;
  IObject* m_value = nullptr;
};
