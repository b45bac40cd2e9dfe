/*
 * Builds, compares, copies and empties the two classes. Both create functions fill in an object
 * from newObject, and clear empties it again; the destructors call clear with 0, which leaves out
 * the base class's part.
 */
#include "word.h"

#include <cstring>

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Word, IObject);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Ranked, IObject);

Word* Word::create(const char* text) {
  auto* w = static_cast<Word*>(newObject(&classWord));
  w->m_text = text;
  return w;
}

int Word::cmp(const IObject* other) const {
  if (!other || !other->isKindOf(&classWord)) return 1;
  return std::strcmp(m_text, static_cast<const Word*>(other)->m_text);
}

const IObject* Word::copyFrom(const IObject* src) {
  if (!IObject::copyFrom(src))  // kind-of check, then clear(1)
    return nullptr;
  m_text = static_cast<const Word*>(src)->m_text;
  return src;
}

void Word::clear(int flag) {
  m_text.Empty();
  if (flag) IObject::clear(flag);
}

Ranked* Ranked::create(int count, Word* word) {
  auto* r = static_cast<Ranked*>(newObject(&classRanked));
  r->m_count = count;
  // The entry holds its own reference, which clear drops, so the word outlives the caller's; word
  // must not be null.
  word->newRef();
  r->m_word = word;
  return r;
}

int Ranked::cmp(const IObject* other) const {
  if (!other || !other->isKindOf(&classRanked)) return 1;
  const auto* o = static_cast<const Ranked*>(other);
  // The larger count sorts first: 5 against 3 gives -1.
  if (m_count != o->m_count) return m_count > o->m_count ? -1 : 1;
  return m_word->cmp(o->m_word);
}

void Ranked::clear(int flag) {
  ObjRef::delRef(m_word);
  m_count = 0;
  if (flag) IObject::clear(flag);
}
