// Framework services: records, the root's hooks, CString and the exception
// thrown when a string operation runs out of memory.
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <string>

#include "vexbase_testing.h"

namespace {

// Exercises class records, creation by record and CString, including string operations that run
// out of memory. The creation tests take raw objects from createObject, which bypasses the
// library's create functions, and end them with delRef. The string tests arm a failure with
// vexbaseFailStringAt, expect a thrown CException pointer, and pass 0 to disarm it before
// comparing the text that must have survived.
TEST(RuntimeClassTest, KindOfWalksTheBaseChain) {
  EXPECT_TRUE(Integer::classInteger.isDerivedFrom(&Integer::classInteger));
  EXPECT_TRUE(Integer::classInteger.isDerivedFrom(&CObject::classCObject));
  EXPECT_FALSE(Integer::classInteger.isDerivedFrom(&IPointer::classIPointer));
  EXPECT_FALSE(IObject::classIObject.isDerivedFrom(&Integer::classInteger));
  // Null must give false, although null is also what ends the base chain.
  EXPECT_FALSE(Integer::classInteger.isDerivedFrom(nullptr));
  EXPECT_EQ(CObject::classCObject.baseClass, nullptr);
}

TEST(RuntimeClassTest, CreateObjectConstructsOrAnswersNull) {
  EXPECT_EQ(IObject::classIObject.createObject(), nullptr);
  EXPECT_EQ(CObject::classCObject.createObject(), nullptr);
  EXPECT_EQ(Integer::classInteger.objectSize, static_cast<std::int32_t>(sizeof(Integer)));
  CObject* raw = Integer::classInteger.createObject();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->GetRuntimeClass(), &Integer::classInteger);
  EXPECT_TRUE(raw->IsKindOf(&IObject::classIObject));
  auto* i = static_cast<Integer*>(raw);
  // The constructor leaves ObjRef's default count of -2; creation through newObject would have set
  // it to 1.
  EXPECT_EQ(vexbase::refCountOf(i), -2) << "not created: no count, no dataInit";
  i->Serialize(nullptr);
  i->AssertValid();
  i->Dump(nullptr);
  i->delRef();
}

// An application class whose constructor can throw.
class Fragile : public IObject {
  VEXBASE_DECLARE_CLASS(Fragile)
  void clear(int) override {}
  // The record's construct function passes no arguments, so a static flag is how a test makes the
  // constructor throw.
  static inline bool refuse = false;

 protected:
  Fragile() {
    if (refuse) throw 1;
  }
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Fragile, IObject);

TEST(RuntimeClassTest, AThrowingConstructorYieldsNoObject) {
  Fragile::refuse = true;
  EXPECT_EQ(Fragile::classFragile.createObject(), nullptr);  // and its memory is freed
  Fragile::refuse = false;
  CObject* raw = Fragile::classFragile.createObject();
  ASSERT_NE(raw, nullptr);
  static_cast<Fragile*>(raw)->delRef();
}

TEST(CStringTest, AssignAppendAndFormat) {
  CString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetLength(), 0);
  s = "ab";
  s += "cd";
  s += CString("ef");
  s += static_cast<const char*>(nullptr);
  EXPECT_EQ(s, "abcdef");
  EXPECT_EQ(s.GetLength(), 6);
  EXPECT_STREQ(static_cast<const char*>(s), "abcdef");
  // Source and destination are the same text here; its 6 characters must double to 12 intact.
  s += s;
  EXPECT_EQ(s, "abcdefabcdef");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.Format("%d items", -17);
  EXPECT_EQ(s, "-17 items");
  const std::string big(5000, 'x');
  // 5000 letters plus one digit give 5001, so long output must not be cut.
  s.Format("%s%d", big.c_str(), 1);
  EXPECT_EQ(s.GetLength(), 5001);
  CString copy = s;
  const CString& alias = copy;
  copy = alias;
  EXPECT_EQ(copy, s);
}

TEST(CStringTest, OutOfMemoryThrowsAndLeavesTheText) {
  CString s = "kept";
  vexbaseFailStringAt(1, false);
  try {
    s += "lost";
    FAIL() << "no exception";
  } catch (CException* e) {
    EXPECT_EQ(e, CException::memoryException());
    e->Delete();  // the shared instance survives Delete
  }
  vexbaseFailStringAt(1, true);
  // With true the failure stays armed, so both this call and the assignment after it must throw.
  EXPECT_THROW(s.Format("%d", 1), CException*);
  EXPECT_THROW(s = "other", CException*);
  vexbaseFailStringAt(0, false);
  EXPECT_EQ(s, "kept");
  auto* own = new CException;
  own->Delete();  // an exception of its own is freed
}

TEST(CStringTest, PrintStringPassesStringErrorsOn) {
  Integer* i = Integer::create(3);
  CString out = "before";
  vexbaseFailStringAt(1, true);
  EXPECT_THROW(i->printString(out), CException*);
  // NilObject has no printString of its own, so this reaches IObject's version, which assigns the
  // class name.
  EXPECT_THROW(NilObject::getNilObject()->printString(out), CException*) << "class-name print";
  vexbaseFailStringAt(0, false);
  EXPECT_EQ(out, "before");
  i->delRef();
}

}  // namespace
