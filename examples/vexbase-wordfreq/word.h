// Application classes of the word count: a word (text compared by value, so
// it can key a Dictionary) and a ranked entry (a count and a word, ordered
// by count, most frequent first, then by word, so a Btree sorts the output).
#pragma once

#include <vexbase/vexbase.h>

class Word : public IObject {
  VEXBASE_DECLARE_CLASS(Word)
 public:
  /// A new word holding \p text; throws createFailed when none can be made.
  static Word* create(const char* text);

  const char* text() const { return m_text; }

  /// Text order against another Word; 1 for anything else.
  int cmp(const IObject* other) const override;
  const IObject* copyFrom(const IObject* src) override;
  void printString(CString& out) const override { out = m_text; }
  void clear(int flag) override;

 protected:
  Word() = default;
  ~Word() override { Word::clear(0); }

 private:
  CString m_text;
};

class Ranked : public IObject {
  VEXBASE_DECLARE_CLASS(Ranked)
 public:
  /// A new entry for \p word seen \p count times (it holds a reference to
  /// the word); throws createFailed when none can be made.
  static Ranked* create(int count, Word* word);

  int count() const { return m_count; }
  const Word* word() const { return m_word; }

  /// Higher counts first; equal counts by word.
  int cmp(const IObject* other) const override;
  void clear(int flag) override;

 protected:
  Ranked() = default;
  ~Ranked() override { Ranked::clear(0); }

 private:
  int m_count = 0;
  Word* m_word = nullptr;
};
